// The Groups section: the chart as a tree with its filters, the group editor, deletion of
// user groups (refusals in an alert), the chart reset and the exports.
import { useMemo, useState } from 'preact/hooks';
import { Folder, Pencil, Plus, RotateCcw, Trash2 } from 'lucide-preact';
import { ConfirmDialog } from '../ConfirmDialog';
import { deleteGroup, getGroups, resetChartOfAccounts, type Group, type Nature } from '../api';
import type { SectionProps } from '../sections';
import { groupsExport, groupsScreen, type GroupScope } from './api';
import { ExportButtons } from './exportButtons';
import { GroupEditor } from './GroupEditor';
import { NATURES, NatureBadge } from './natures';
import '../common.css';
import './masters.css';
import { SearchField, Segments } from './controls';

const SCOPES: { id: GroupScope; label: string }[] = [
  { id: 'all', label: 'All' },
  { id: 'pl', label: 'P&L only' },
  { id: 'bs', label: 'BS only' },
];

export function GroupsScreen({ symbol }: SectionProps) {
  const [version, setVersion] = useState(0);
  const [search, setSearch] = useState('');
  const [nature, setNature] = useState<Nature | ''>('');
  const [scope, setScope] = useState<GroupScope>('all');
  const [editing, setEditing] = useState<Group | 'new' | null>(null);
  const [confirmReset, setConfirmReset] = useState(false);
  const data = useMemo(() => groupsScreen({ search, nature, scope }, symbol), [search, nature, scope, symbol, version]);
  const reread = () => setVersion((v) => v + 1);

  const edit = (id: string) => setEditing(getGroups().find((g) => g.id === id) ?? null);
  const remove = (id: string) => {
    const result = deleteGroup(id);
    if (!result.ok) window.alert(result.reason);
    reread();
  };
  const reset = () => {
    setConfirmReset(false);
    const result = resetChartOfAccounts();
    if (!result.ok) window.alert('Could not reset: storage is full or unavailable. Nothing was changed.');
    reread();
  };
  const clear = () => {
    setSearch('');
    setNature('');
    setScope('all');
  };

  return (
    <section class="acc-groups qv-fade-in" data-testid="groups-screen">
      <header class="acc-screen__head">
        <div>
          <h1>Groups</h1>
          <p class="acc-screen__sub">{data.total} groups · click a row to edit</p>
        </div>
        <div class="acc-actions">
          {data.total > 0 && <ExportButtons stem="chart-of-accounts-" sheet="Chart of Accounts" read={() => groupsExport(symbol)} />}
          <button type="button" class="acc-btn" onClick={() => setConfirmReset(true)}>
            <RotateCcw size={15} aria-hidden="true" /> Reset Chart
          </button>
          <button type="button" class="acc-btn acc-btn--primary" onClick={() => setEditing('new')}>
            <Plus size={15} aria-hidden="true" /> New Group
          </button>
        </div>
      </header>

      <div class="acc-m-filters">
        <SearchField what="groups" value={search} onChange={setSearch} />
        <select
          class="acc-input"
          aria-label="Nature"
          value={nature}
          onChange={(e) => setNature(e.currentTarget.value as Nature | '')}
        >
          <option value="">All natures</option>
          {NATURES.map((n) => <option key={n.id} value={n.id}>{n.label}</option>)}
        </select>
        <Segments options={SCOPES} value={scope} onChange={setScope} label="Statement" />
        {data.filtered && <button type="button" class="acc-btn acc-btn--small" onClick={clear}>Clear</button>}
      </div>

      {data.rows.length === 0 ? (
        <div class="acc-m-empty" data-testid="groups-empty">
          <Folder size={22} aria-hidden="true" />
          <p>{data.total === 0 ? 'No groups yet.' : 'No groups match the filters.'}</p>
        </div>
      ) : (
        <ul class="acc-tree acc-m-panel" data-testid="group-tree">
          {data.rows.map((row) => (
            <li
              key={row.id}
              class="acc-tree__row"
              data-group={row.id}
              style={{ paddingLeft: `${12 + row.depth * 16}px` }}
              onClick={() => edit(row.id)}
            >
              <Folder size={16} aria-hidden="true" class="acc-tree__folder" />
              <span class="acc-tree__name">{row.name}</span>
              <span class="acc-tree__tools" onClick={(e) => e.stopPropagation()}>
                <button type="button" class="acc-icon-btn" aria-label={`Edit ${row.name}`} onClick={() => edit(row.id)}>
                  <Pencil size={14} aria-hidden="true" />
                </button>
                {!row.is_default && (
                  <button
                    type="button"
                    class="acc-icon-btn acc-icon-btn--danger"
                    aria-label={`Delete ${row.name}`}
                    onClick={() => remove(row.id)}
                  >
                    <Trash2 size={14} aria-hidden="true" />
                  </button>
                )}
              </span>
              <span class="acc-tree__meta">
                <NatureBadge nature={row.nature} />
                {row.is_pl && <span class="acc-badge acc-badge--accent">P&amp;L</span>}
                {row.is_default && <span class="acc-badge acc-badge--neutral">DEF</span>}
                <span class="acc-tree__count">{row.ledgers} led</span>
                <span class="acc-tree__balance">{row.balance}</span>
              </span>
            </li>
          ))}
        </ul>
      )}

      {editing && (
        <GroupEditor
          group={editing === 'new' ? null : editing}
          groups={getGroups()}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            reread();
          }}
        />
      )}
      {confirmReset && (
        <ConfirmDialog
          title="Reset Chart of Accounts?"
          message="This re-creates the default groups and ledgers. Vouchers are preserved but custom groups/ledgers will be lost."
          confirmLabel="Reset"
          danger
          onConfirm={reset}
          onCancel={() => setConfirmReset(false)}
        />
      )}
    </section>
  );
}
