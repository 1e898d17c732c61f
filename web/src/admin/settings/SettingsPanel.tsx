// The Settings panel behind the sign-in: heading, save badge, "Logout", and the tabs. It holds
// the working copies of the records the tabs edit; a data load (after sign-in and after each
// snapshot action) replaces them, discarding unsaved edits.
import { useEffect, useRef, useState } from 'preact/hooks';
import { CircleCheck, Database, Lock, LogOut, Receipt, Send, TriangleAlert, type LucideIcon } from 'lucide-preact';
import { isDesktopHost } from '../../platform/bridge';
import type { AppSettings, InvoiceConfig, ReceiptConfig, TaxSettings } from '../../pos/api';
import { ReceiptTab } from './ReceiptTab';
import { SecurityTab } from './SecurityTab';
import { MessagingTab } from './MessagingTab';
import { BackupTab } from './BackupTab';
import { loadMessagingChannels, loadSettingsPanel, saveSettingsSection, type MessagingChannels, type PanelData, type SettingsSection } from './api';

export const BADGE_MS = 2500;
/** A save that was not stored stays on screen longer than a success. */
const FAILURE_BADGE_MS = 8000;

type TabKey = 'receipt' | 'messaging' | 'backup' | 'credentials';

export function SettingsPanel({ onLogout }: { onLogout: () => void }) {
  const [data, setData] = useState<PanelData>(loadSettingsPanel);
  const [generation, setGeneration] = useState(0);
  const [settings, setSettings] = useState<AppSettings>(data.settings);
  const [receipt, setReceipt] = useState<ReceiptConfig>(data.receipt);
  const [numbering, setNumbering] = useState<InvoiceConfig>(data.numbering);
  const [tax, setTax] = useState<TaxSettings>(data.tax);
  // The messaging records are loaded once per sign-in, not on each data load.
  const [messaging] = useState<MessagingChannels>(loadMessagingChannels);
  const [tab, setTab] = useState<TabKey>('receipt');
  const [badge, setBadge] = useState<{ text: string; failed: boolean } | null>(null);
  const badgeTimer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(badgeTimer.current), []);

  const showBadge = (text: string, failed = false) => {
    clearTimeout(badgeTimer.current);
    setBadge({ text, failed });
    badgeTimer.current = setTimeout(() => setBadge(null), failed ? FAILURE_BADGE_MS : BADGE_MS);
  };

  const reload = () => {
    const next = loadSettingsPanel();
    setData(next);
    setSettings(next.settings);
    setReceipt(next.receipt);
    setNumbering(next.numbering);
    setTax(next.tax);
    setGeneration((g) => g + 1);
  };

  const save = (section: SettingsSection) => {
    const copy = section === 'receipt' ? receipt : section === 'numbering' ? numbering
      : section === 'tax' ? tax : settings;
    const result = saveSettingsSection(section, copy);
    if (!result.ok) {
      // The edits stay in the form for another try.
      showBadge(result.reason, true);
      return;
    }
    if (section === 'receipt') setReceipt(result.record as ReceiptConfig);
    else if (section === 'numbering') setNumbering(result.record as InvoiceConfig);
    else if (section === 'tax') setTax(result.record as TaxSettings);
    else setSettings(result.record as AppSettings);
    showBadge(result.message);
  };

  const tabs: { key: TabKey; label: string; Icon: LucideIcon }[] = [
    { key: 'receipt', label: 'Receipt', Icon: Receipt },
    { key: 'messaging', label: 'Messaging', Icon: Send },
    ...(isDesktopHost() ? [{ key: 'backup' as const, label: 'Backup', Icon: Database }] : []),
    { key: 'credentials', label: 'Security', Icon: Lock },
  ];

  return (
    <div class="st-panel" data-testid="settings-panel">
      <div class="st-panel__head">
        <h1>Settings</h1>
        <span class="st-panel__spacer" />
        {badge && (
          <span class={`st-badge ${badge.failed ? 'st-badge--error' : 'st-badge--success'}`}
            role={badge.failed ? 'alert' : 'status'} data-testid="settings-badge">
            {badge.failed ? <TriangleAlert size={15} aria-hidden="true" /> : <CircleCheck size={15} aria-hidden="true" />}
            {badge.text}
          </span>
        )}
        <button type="button" class="st-btn" onClick={onLogout}>
          <LogOut size={16} aria-hidden="true" />
          Logout
        </button>
      </div>

      <select class="st-input st-tabs-select" aria-label="Settings section" value={tab}
        onChange={(e) => setTab(e.currentTarget.value as TabKey)}>
        {tabs.map(({ key, label }) => <option key={key} value={key}>{label}</option>)}
      </select>
      <div class="st-tabs" role="tablist">
        {tabs.map(({ key, label, Icon }) => (
          <button key={key} type="button" role="tab" aria-selected={tab === key}
            class={`st-tab${tab === key ? ' is-selected' : ''}`} onClick={() => setTab(key)}>
            <Icon size={16} aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>

      {/* Every tab stays mounted, so switching tabs keeps each one's unsaved edits. */}
      <div class="st-panel__body">
        <div role="tabpanel" hidden={tab !== 'receipt'}>
          <ReceiptTab settings={settings} setSettings={setSettings} receipt={receipt} setReceipt={setReceipt}
            numbering={numbering} setNumbering={setNumbering} tax={tax} setTax={setTax} save={save} />
        </div>
        <div role="tabpanel" hidden={tab !== 'messaging'}>
          <MessagingTab loaded={messaging} />
        </div>
        {tabs.some((t) => t.key === 'backup') && (
          <div role="tabpanel" hidden={tab !== 'backup'}>
            <BackupTab settings={settings} setSettings={setSettings} save={save} reload={reload}
              showBadge={showBadge} generation={generation} />
          </div>
        )}
        <div role="tabpanel" hidden={tab !== 'credentials'}>
          <SecurityTab key={generation} storedUsername={data.username} />
        </div>
      </div>
    </div>
  );
}
