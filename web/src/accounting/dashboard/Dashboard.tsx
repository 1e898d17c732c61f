// The Accounts dashboard: the book's figures, the fiscal-year card with its close and re-open,
// and the most recent vouchers. It reads the book once when shown and again after a close or
// a re-open; the core works every figure out in one pass, after the frame has painted.
import { useState } from 'preact/hooks';
import { CalendarCheck, FolderTree, Library, Plus, Receipt, RotateCcw } from 'lucide-preact';
import { Modal } from '../../shell/Modal';
import type { SectionId, SectionProps } from '../sections';
import { Computing, money, useComputed } from '../statements/common';
import { typeBadgeClass } from '../vouchers/voucherTypes';
import { dashboardCloseFiscalYear, dashboardReopenFiscalYear, dashboardView, type DashboardView, type Signed } from './api';
import '../common.css';
import './dashboard.css';

export function Dashboard({ symbol, go }: SectionProps) {
  const [change, setChange] = useState(0);
  const [message, setMessage] = useState('');
  const [closing, setClosing] = useState(false);
  const [postJournal, setPostJournal] = useState(true);
  const view = useComputed(() => dashboardView(), [change]);

  const close = () => {
    const outcome = dashboardCloseFiscalYear(postJournal);
    setClosing(false);
    if (outcome.ok) {
      setMessage(outcome.message);
      setChange((n) => n + 1);
    } else {
      window.alert(outcome.message);
    }
  };

  const reopen = (prompt: string) => {
    if (!window.confirm(prompt)) return;
    setMessage(dashboardReopenFiscalYear().message);
    setChange((n) => n + 1);
  };

  return (
    <section class="dash qv-fade-in" data-testid="dashboard">
      <header class="acc-screen__head">
        <div>
          <h1>Accounts Dashboard</h1>
          <p class="acc-screen__sub">Live snapshot of your books</p>
        </div>
        <button type="button" class="acc-btn acc-btn--primary" onClick={() => go('vouchers')}>
          <Plus size={15} aria-hidden="true" /> New Voucher
        </button>
      </header>
      {view ? (
        <Figures
          view={view}
          symbol={symbol}
          go={go}
          message={message}
          onClose={() => setClosing(true)}
          onReopen={() => reopen(view.reopen_prompt)}
        />
      ) : (
        <Computing />
      )}
      {closing && view && (
        <CloseDialog
          view={view}
          symbol={symbol}
          postJournal={postJournal}
          onPostJournal={setPostJournal}
          onCancel={() => setClosing(false)}
          onConfirm={close}
        />
      )}
    </section>
  );
}

const signedTone = (s: Signed) => (s.positive ? 'acc-tone--success' : 'acc-tone--danger');

function Figures({ view, symbol, go, message, onClose, onReopen }: {
  view: DashboardView;
  symbol: string;
  go: SectionProps['go'];
  message: string;
  onClose: () => void;
  onReopen: () => void;
}) {
  const fy = view.fiscal_year;
  const amount = (n: number) => money(symbol, n);
  return (
    <>
      <div class="dash-tiles" data-testid="dash-tiles">
        <Tile label="Total Income" value={amount(view.income_total)} tone="acc-tone--success" />
        <Tile label="Total Expense" value={amount(view.expense_total)} tone="acc-tone--danger" />
        <Tile label={view.net.label} value={amount(view.net.amount)} tone={signedTone(view.net)} />
        <Tile label="Balance Sheet" value={view.balance_sheet.status}
          tone={view.balance_sheet.balanced ? 'acc-tone--success' : 'acc-tone--danger'} />
      </div>

      <div class="dash-counts">
        {([
          ['groups', 'Groups', view.counts.groups, FolderTree],
          ['ledgers', 'Ledgers', view.counts.ledgers, Library],
          ['vouchers', 'Vouchers', view.counts.vouchers, Receipt],
        ] as const).map(([id, label, count, Icon]) => (
          <button key={id} type="button" class="dash-count acc-card" onClick={() => go(id as SectionId)}>
            <Icon size={18} aria-hidden="true" />
            <span class="dash-count__label">{label}</span>
            <span class="dash-count__value">{count}</span>
          </button>
        ))}
      </div>

      <section class="dash-card acc-card" aria-labelledby="dash-fy">
        <header class="dash-card__head">
          <div>
            <h2 id="dash-fy">Fiscal Year</h2>
            <p class="acc-screen__sub">Active period for all FY-filtered reports</p>
          </div>
          <div class="acc-actions">
            {view.last_closure && (
              <button type="button" class="acc-btn" onClick={onReopen}>
                <RotateCcw size={14} aria-hidden="true" /> Re-open Last FY
              </button>
            )}
            <button type="button" class="acc-btn acc-btn--primary" onClick={onClose}>
              <CalendarCheck size={14} aria-hidden="true" /> Close &amp; Start New FY
            </button>
          </div>
        </header>
        <div class="dash-tiles dash-tiles--three">
          <Tile label="Active" value={fy.label} note={`${fy.from} → ${fy.to}`} />
          <Tile label="YTD Income" value={amount(fy.income_total)} tone="acc-tone--success" />
          <Tile label={fy.ytd.label} value={amount(fy.ytd.amount)} tone={signedTone(fy.ytd)} />
        </div>
        {message && <p class="dash-message" role="status" data-testid="fy-message">{message}</p>}
        {view.closures.length > 0 && (
          <div class="dash-closures" data-testid="dash-closures">
            <h3>Past closures</h3>
            <ul>
              {view.closures.map((c) => (
                <li key={`${c.from}-${c.to}`}>
                  <span>{c.from} → {c.to}</span>
                  <span class="acc-muted">closed {new Date(c.closed_at).toLocaleDateString()}</span>
                  <span class={c.profit ? 'acc-tone--success' : 'acc-tone--danger'}>
                    {amount(c.amount)} {c.profit ? 'P' : 'L'}
                  </span>
                </li>
              ))}
            </ul>
          </div>
        )}
      </section>

      <div class="dash-grid">
        <section class="dash-card acc-card" aria-labelledby="dash-ie">
          <h2 id="dash-ie">Income vs Expense</h2>
          {view.bars === null ? (
            <p class="acc-muted">No P&amp;L activity yet.</p>
          ) : (
            <>
              <Bar label="Income" value={amount(view.income_total)} pct={view.bars.income_pct} tone="success" />
              <Bar label="Expense" value={amount(view.expense_total)} pct={view.bars.expense_pct} tone="danger" />
              <p class="dash-row">
                <span>{view.net.label}</span>
                <strong class={signedTone(view.net)}>{amount(view.net.amount)}</strong>
              </p>
            </>
          )}
        </section>

        <section class="dash-card acc-card" aria-labelledby="dash-bs">
          <h2 id="dash-bs">Balance Sheet</h2>
          <p class="dash-row"><span>Total Assets</span><strong>{amount(view.balance_sheet.asset_total)}</strong></p>
          <p class="dash-row"><span>Total Liabilities</span><strong>{amount(view.balance_sheet.liability_total)}</strong></p>
          <p class="dash-row"><span>Total Equity</span><strong>{amount(view.balance_sheet.equity_total)}</strong></p>
          <p class="dash-row"><span>Retained P&amp;L</span><strong>{amount(view.balance_sheet.retained_pl)}</strong></p>
          <p class="dash-row">
            <span>Diff</span>
            <strong class={view.balance_sheet.balanced ? 'acc-tone--success' : 'acc-tone--danger'}>
              {amount(view.balance_sheet.diff)}
            </strong>
          </p>
        </section>
      </div>

      <section class="dash-card acc-card" aria-labelledby="dash-recent">
        <header class="dash-card__head">
          <h2 id="dash-recent">Recent Vouchers</h2>
          <button type="button" class="acc-btn acc-btn--small" onClick={() => go('day-book')}>View Day Book →</button>
        </header>
        {view.recent.length === 0 ? (
          <p class="acc-muted">No vouchers yet. Create one or wait for POS sales to auto-post.</p>
        ) : (
          <ul class="dash-recent" data-testid="dash-recent">
            {view.recent.map((v) => (
              <li key={v.id}>
                <span class="dash-recent__number">{v.number}</span>
                <span class={typeBadgeClass(v.type)}>{v.type}</span>
                <span class="dash-recent__narration">{v.narration || '—'}</span>
                <span class="acc-muted">{v.date}</span>
                <strong>{amount(v.debit_total)}</strong>
              </li>
            ))}
          </ul>
        )}
      </section>

    </>
  );
}

function CloseDialog({ view, symbol, postJournal, onPostJournal, onCancel, onConfirm }: {
  view: DashboardView;
  symbol: string;
  postJournal: boolean;
  onPostJournal: (on: boolean) => void;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const fy = view.fiscal_year;
  const text = view.close_dialog;
  const amount = (n: number) => money(symbol, n);
  return (
    <Modal
      title={text.title}
      onClose={onCancel}
      testId="close-fy-dialog"
      footer={
        <>
          <button type="button" class="acc-btn" onClick={onCancel}>Cancel</button>
          <button type="button" class="acc-btn acc-btn--primary" onClick={onConfirm}>Close FY</button>
        </>
      }
    >
      <div class="dash-close">
        <p>{text.intro}</p>
        <div class="dash-tiles dash-tiles--three">
          <Tile label="Period Income" value={amount(fy.income_total)} tone="acc-tone--success" />
          <Tile label="Period Expense" value={amount(fy.expense_total)} tone="acc-tone--danger" />
          <Tile label={fy.net.label} value={amount(fy.net.amount)} tone={signedTone(fy.net)} />
        </div>
        <label class="dash-close__check">
          <input type="checkbox" checked={postJournal} onChange={(e) => onPostJournal(e.currentTarget.checked)} />
          <span>
            <strong>Post closing journal</strong>
            <span class="acc-muted dash-close__explain">
              {text.journal_before}<strong>{text.journal_ledger}</strong>{text.journal_after}
            </span>
          </span>
        </label>
        <p class="dash-close__notice">{text.notice}</p>
      </div>
    </Modal>
  );
}

function Tile({ label, value, tone = '', note }: { label: string; value: string; tone?: string; note?: string }) {
  return (
    <div class="dash-tile acc-card">
      <span class="dash-tile__label">{label}</span>
      <span class={`dash-tile__value ${tone}`}>{value}</span>
      {note && <span class="dash-tile__note">{note}</span>}
    </div>
  );
}

function Bar({ label, value, pct, tone }: { label: string; value: string; pct: number; tone: 'success' | 'danger' }) {
  return (
    <div class="dash-bar">
      <p class="dash-row"><span>{label}</span><span>{value}</span></p>
      <div class="dash-bar__track"><div class={`dash-bar__fill dash-bar__fill--${tone}`} style={{ width: `${pct}%` }} /></div>
    </div>
  );
}
