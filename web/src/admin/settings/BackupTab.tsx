// The Backup tab (desktop host only): the data folder, the automatic backup files' folder,
// switch and interval with what the last of them came to, and the internal snapshots.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { Database, FolderOpen, HardDrive, RotateCcw, Save, Trash2, TriangleAlert } from 'lucide-preact';
import { getDataPath, openFolder } from '../../platform/bridge';
import {
  createSnapshot, deleteSnapshot, getAutoBackupStatus, listSnapshots, restoreSnapshot,
} from '../../platform/backups';
import { Card, Field, Switch } from './fields';
import { backupIntervalFromInput } from './api';
import type { AppSettings } from '../../pos/api';
import type { SettingsSection } from './api';

/** What the Backup tab takes from the panel that holds the settings copy. */
export interface BackupTabProps {
  settings: AppSettings;
  setSettings: (next: AppSettings) => void;
  save: (section: SettingsSection) => void;
  /** Reloads the panel's data after a snapshot was created, restored or deleted. */
  reload: () => void;
  showBadge: (text: string, failed?: boolean) => void;
  /** Changes on every data load, so the tab re-reads the snapshot list. */
  generation: number;
}

function OpenButton({ path, disabled }: { path: string; disabled?: boolean }) {
  return (
    <button type="button" class="st-btn" disabled={disabled} onClick={() => void openFolder(path)}>
      <FolderOpen size={16} aria-hidden="true" />
      Open
    </button>
  );
}

export function BackupTab({ settings, setSettings, save, reload, showBadge, generation }: BackupTabProps) {
  const [dataPath, setDataPath] = useState('');
  useEffect(() => {
    void getDataPath().then(setDataPath);
  }, []);
  // Re-read with every panel data load (after each snapshot action).
  const snapshots = useMemo(() => listSnapshots(), [generation]);
  const status = useMemo(() => getAutoBackupStatus(), [generation]);

  const backupPath = typeof settings.backup_path === 'string' ? settings.backup_path : '';
  const interval = settings.auto_backup_interval_minutes ?? 1440;

  const create = () => {
    const result = createSnapshot();
    reload();
    if (result.ok) showBadge('Backup created');
    else showBadge(result.reason, true);
  };
  const restore = (key: string) => {
    if (!window.confirm('Restore this backup? Current data will be overwritten.')) return;
    if (restoreSnapshot(key)) {
      reload();
      showBadge('Restored successfully');
    } else {
      showBadge('The backup could not be restored. Nothing was changed.', true);
    }
  };
  const remove = (key: string) => {
    deleteSnapshot(key);
    reload();
  };

  return (
    <div class="st-stack">
      <Card title="Data & Backup Location" Icon={HardDrive} testId="card-backup-location">
        <Field label="Database Folder" hint="Location of the encrypted database file (read-only).">
          <span class="st-row">
            <input class="st-input st-mono" readOnly placeholder="Loading…" value={dataPath} data-testid="data-path" />
            <OpenButton path={dataPath} disabled={dataPath === ''} />
          </span>
        </Field>
        <Field label="Auto-Backup Folder"
          hint="Folder where auto-backup JSON files are written. Leave empty to disable file-system backups.">
          <span class="st-row">
            <input class="st-input st-mono" placeholder="e.g. C:\Backups\Quovane" value={backupPath}
              onInput={(e) => setSettings({ ...settings, backup_path: e.currentTarget.value })} />
            {backupPath.trim() !== '' && <OpenButton path={backupPath.trim()} />}
          </span>
        </Field>
        <Switch label="Enable Auto-Backup" checked={settings.auto_backup_enabled === true}
          onChange={(on) => setSettings({ ...settings, auto_backup_enabled: on })} />
        {settings.auto_backup_enabled === true && (
          <Field label="Backup Interval (minutes)" hint="1 = every minute · 60 = hourly · 1440 = daily">
            <input class="st-input" type="number" min={1} value={String(interval)}
              onInput={(e) => {
                const minutes = backupIntervalFromInput(e.currentTarget.value);
                setSettings({ ...settings, auto_backup_interval_minutes: minutes });
              }} />
          </Field>
        )}
        {status.failing && (
          <p class="st-message st-message--error" role="alert">
            <TriangleAlert size={16} aria-hidden="true" />
            <span>
              The last automatic backup file could not be written
              {status.last_failure_reason ? `: ${status.last_failure_reason}` : ''}. It is tried again every minute.
            </span>
          </p>
        )}
        {!status.failing && status.last_success_at && (
          <p class="st-hint" data-testid="auto-backup-last">
            Last automatic backup: {new Date(status.last_success_at).toLocaleString()}
            {status.last_success_path ? ` — ${status.last_success_path}` : ''}
          </p>
        )}
        <div class="st-actions">
          <button type="button" class="st-btn st-btn--primary" onClick={() => save('backup')}>
            <Save size={16} aria-hidden="true" />
            Save Backup Settings
          </button>
        </div>
      </Card>

      <Card title="Backup & Restore" Icon={Database} testId="card-snapshots"
        subtitle="Encrypted snapshots stored inside the app data file. Up to 10 are kept.">
        <div class="st-row" style={{ alignItems: 'center', justifyContent: 'space-between' }}>
          <span class="st-hint">Backups are also created automatically when you close the app.</span>
          <button type="button" class="st-btn st-btn--primary" onClick={create}>
            <Database size={16} aria-hidden="true" />
            Create Backup
          </button>
        </div>
        {snapshots.length === 0 ? (
          <p class="st-empty">No backups yet</p>
        ) : (
          <ul class="st-snapshots">
            {snapshots.map((snapshot, index) => (
              <li key={snapshot.key} class="st-snapshot" data-key={snapshot.key}>
                <Database size={16} aria-hidden="true" />
                <span class="st-snapshot__label">{snapshot.label}</span>
                {index === 0 && <span class="st-badge st-badge--accent">Latest</span>}
                <button type="button" class="st-btn" onClick={() => restore(snapshot.key)}>
                  <RotateCcw size={16} aria-hidden="true" />
                  Restore
                </button>
                <button type="button" class="st-btn st-btn--danger" aria-label="Delete backup" onClick={() => remove(snapshot.key)}>
                  <Trash2 size={16} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}
