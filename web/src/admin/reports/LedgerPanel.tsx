// Ledger: every customer of all sales by total spent, each opening to its whole invoice history.
import { useMemo, useState } from 'preact/hooks';
import { ChevronDown, ChevronRight, User, Users } from 'lucide-preact';
import { customerDetail, type LedgerData, type LedgerGroup } from './api';
import { ModeBadge } from './OverviewPanel';

export function LedgerPanel({ data }: { data: LedgerData }) {
  return (
    <div class="rp-card" data-testid="reports-ledger">
      <h2 class="rp-card__title"><Users size={17} aria-hidden="true" /> Customer Ledger</h2>
      <p class="rp-card__sub">All-time customer profiles. Click to expand invoice history.</p>
      {data.empty ? <p class="rp-muted rp-empty">{data.empty}</p> : (
        <ul class="rp-rows">
          {data.groups.map((group) => <GroupItem key={group.key} group={group} />)}
        </ul>
      )}
    </div>
  );
}

function GroupItem({ group }: { group: LedgerGroup }) {
  const [open, setOpen] = useState(false);
  const detail = useMemo(() => (open ? customerDetail(group.key) : null), [open, group.key]);
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <li class={`rp-row${open ? ' is-open' : ''}`} data-customer={group.key}>
      <button type="button" class="rp-row__head rp-group" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span class="rp-avatar" aria-hidden="true"><User size={16} /></span>
        <span class="rp-group__who">
          <span class="rp-row__name">{group.name}</span>
          {group.phone && <span class="rp-muted">{group.phone}</span>}
        </span>
        <span class="rp-group__sum">
          <span class="rp-row__total">{group.spent}</span>
          <span class="rp-muted">{group.count}</span>
        </span>
        <Chevron size={16} aria-hidden="true" />
      </button>
      {detail?.found && (
        <div class="rp-row__detail">
          {(detail.phone || detail.address) && (
            <p class="rp-person">{[detail.phone, detail.address].filter(Boolean).map((p) => <span key={p}>{p}</span>)}</p>
          )}
          <ul class="rp-history">
            {detail.invoices.map((invoice, i) => (
              <li key={i}>
                <span class="rp-mono">{invoice.invoice}</span>
                <span class="rp-muted">{invoice.stamp}</span>
                <ModeBadge mode={invoice.mode} tone={invoice.modeTone} />
                <span class="rp-row__total">{invoice.total}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
    </li>
  );
}
