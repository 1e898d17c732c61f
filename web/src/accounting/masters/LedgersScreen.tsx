// The Ledgers section: the ledgers filtered by name and group with their opening, all-time
// debit and credit totals and closing balance (a table when wide, cards when narrow), the
// ledger editor, deletion through the confirmation dialog, and the exports.
import { useMemo, useState } from 'preact/hooks';
import { BookText, Pencil, Plus, Trash2 } from 'lucide-preact';
import { ConfirmDialog } from '../ConfirmDialog';
import { deleteLedger, getGroups, getLedgers, type Ledger } from '../api';
import type { SectionProps } from '../sections';
import { ledgersExport, ledgersScreen, type LedgerRow } from './api';
import { ExportButtons } from './exportButtons';
import { LedgerEditor } from './LedgerEditor';
import '../common.css';
import './masters.css';
import { SearchField } from './controls';

export function LedgersScreen({ symbol }: SectionProps) {
  const [version, setVersion] = useState(0);
  const [search, setSearch] = useState('');
  const [groupId, setGroupId] = useState('');
  const [editing, setEditing] = useState<Ledger | 'new' | null>(null);
  const [deleting, setDeleting] = useState<LedgerRow | null>(null);
  const filters = { search, group_id: groupId };
  const data = useMemo(() => ledgersScreen(filters, symbol), [search, groupId, symbol, version]);
  const groups = useMemo(() => getGroups(), [version]);
  const reread = () => setVersion((v) => v + 1);

  const edit = (id: string) => setEditing(getLedgers().find((l) => l.id === id) ?? null);
  const remove = () => {
    const row = deleting;
    setDeleting(null);
    if (!row) return;
    const result = deleteLedger(row.id);
    if (!result.ok) window.alert(result.reason);
    reread();
  };

  const actions = (row: LedgerRow) => (
    <span class="acc-tree__tools">
      <button type="button" class="acc-icon-btn" aria-label={`Edit ${row.name}`} onClick={() => edit(row.id)}>
        <Pencil size={14} aria-hidden="true" />
      </button>
      {!row.is_default && (
        <button type="button" class="acc-icon-btn acc-icon-btn--danger" aria-label={`Delete ${row.name}`} onClick={() => setDeleting(row)}>
          <Trash2 size={14} aria-hidden="true" />
        </button>
      )}
    </span>
  );
  const name = (row: LedgerRow) => (
    <span class="acc-ledger__name">
      <BookText size={14} aria-hidden="true" class="acc-muted" />
      {row.name}
      {row.is_default && <span class="acc-badge acc-badge--neutral">DEF</span>}
    </span>
  );
  const closing = (row: LedgerRow) => (
    <span class={row.closing_side === 'dr' ? 'acc-tone--success' : row.closing_side === 'cr' ? 'acc-tone--danger' : ''}>
      {row.closing}
    </span>
  );

  return (
    <section class="acc-ledgers qv-fade-in" data-testid="ledgers-screen">
      <header class="acc-screen__head">
        <div>
          <h1>Ledgers</h1>
          <p class="acc-screen__sub">
            {data.rows.length} of {data.total} ledger{data.total === 1 ? '' : 's'}
          </p>
        </div>
        <div class="acc-actions">
          {data.rows.length > 0 && <ExportButtons stem="ledgers-" sheet="Ledgers" read={() => ledgersExport(filters, symbol)} />}
          <button type="button" class="acc-btn acc-btn--primary" onClick={() => setEditing('new')}>
            <Plus size={15} aria-hidden="true" /> New Ledger
          </button>
        </div>
      </header>

      <div class="acc-m-filters">
        <SearchField what="ledgers" value={search} onChange={setSearch} />
        <select class="acc-input" aria-label="Group" value={groupId} onChange={(e) => setGroupId(e.currentTarget.value)}>
          <option value="">All groups</option>
          {groups.map((g) => <option key={g.id} value={g.id}>{g.name}</option>)}
        </select>
      </div>

      {data.rows.length === 0 ? (
        <div class="acc-m-empty" data-testid="ledgers-empty">
          <BookText size={22} aria-hidden="true" />
          <p>No ledgers match.</p>
        </div>
      ) : (
        <>
          <div class="acc-m-panel acc-ledger-table">
            <table class="acc-m-table" data-testid="ledger-table">
              <thead>
                <tr>
                  <th>Ledger</th>
                  <th>Group</th>
                  <th class="is-num">Opening</th>
                  <th class="is-num">Debit Total</th>
                  <th class="is-num">Credit Total</th>
                  <th class="is-num">Closing</th>
                  <th><span class="qv-visually-hidden">Actions</span></th>
                </tr>
              </thead>
              <tbody>
                {data.rows.map((row) => (
                  <tr key={row.id} data-ledger={row.id}>
                    <td>{name(row)}</td>
                    <td>{row.group}</td>
                    <td class="is-num">{row.opening}</td>
                    <td class="is-num">{row.debit}</td>
                    <td class="is-num">{row.credit}</td>
                    <td class="is-num">{closing(row)}</td>
                    <td>{actions(row)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <div class="acc-ledger-cards" data-testid="ledger-cards">
            {data.rows.map((row) => (
              <article key={row.id} class="acc-card acc-ledger-card" data-ledger={row.id}>
                <div class="acc-ledger-card__head">
                  {name(row)}
                  <span class="acc-muted">{row.group}</span>
                  <span style={{ marginLeft: 'auto' }}>{actions(row)}</span>
                </div>
                <dl class="acc-ledger-card__figures">
                  <dt>Opening</dt><dd>{row.opening}</dd>
                  <dt>Debit</dt><dd>{row.debit}</dd>
                  <dt>Credit</dt><dd>{row.credit}</dd>
                  <dt>Closing</dt><dd>{closing(row)}</dd>
                </dl>
              </article>
            ))}
          </div>
        </>
      )}

      {editing && (
        <LedgerEditor
          ledger={editing === 'new' ? null : editing}
          groups={groups}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            reread();
          }}
        />
      )}
      {deleting && (
        <ConfirmDialog
          title="Delete ledger?"
          message={`Permanently delete "${deleting.name}"? This cannot be undone. Any voucher entries referencing this ledger will be affected.`}
          confirmLabel="Delete"
          danger
          onConfirm={remove}
          onCancel={() => setDeleting(null)}
        />
      )}
    </section>
  );
}
