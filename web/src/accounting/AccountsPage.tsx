// The Accounts page's body: the side panel of sections and the chosen section's screen. The
// shell (web/src/shell/routes.tsx) places it between the "accounts" header and the footer.
// The area opens on the dashboard, or on the section its address names ("?section=products",
// the POS screen's empty-catalogue hint); the chosen section is not remembered.
import { useEffect, useState } from 'preact/hooks';
import { CatalogueScreen } from '../admin/catalogue/CatalogueScreen';
import { ReportsView } from '../admin/reports/ReportsView';
import { callCore } from '../platform/core';
import { Spinner } from '../shell/Loading';
import { seedDefaultsIfNeeded } from './api';
import { CustomersScreen } from './customers/CustomersScreen';
import { Dashboard } from './dashboard/Dashboard';
import { GroupsScreen } from './masters/GroupsScreen';
import { LedgersScreen } from './masters/LedgersScreen';
import { VoucherList } from './vouchers/VoucherList';
import { SectionBoundary } from '../shell/SectionBoundary';
import { SECTIONS, sectionGroups, type SectionId, type SectionScreen } from './sections';
import { BalanceSheetScreen } from './statements/BalanceSheetScreen';
import { DayBookScreen } from './statements/DayBookScreen';
import { LedgerStatementScreen } from './statements/LedgerStatementScreen';
import { ProfitLossScreen, TradingAccountScreen } from './statements/ProfitLossScreen';
import { TrialBalanceScreen } from './statements/TrialBalanceScreen';
import './statements/statements.css';
import './accounts.css';

const SCREENS: Record<SectionId, SectionScreen> = {
  dashboard: Dashboard,
  groups: GroupsScreen,
  ledgers: LedgersScreen,
  customers: CustomersScreen,
  products: () => <CatalogueScreen kind="products" />,
  services: () => <CatalogueScreen kind="services" />,
  'sales-reports': () => <ReportsView />,
  vouchers: VoucherList,
  'day-book': DayBookScreen,
  'ledger-stmt': LedgerStatementScreen,
  'trial-balance': TrialBalanceScreen,
  trading: TradingAccountScreen,
  pl: ProfitLossScreen,
  'balance-sheet': BalanceSheetScreen,
};

function sectionFromAddress(): SectionId {
  const asked = new URLSearchParams(location.search).get('section');
  return SECTIONS.find((s) => s.id === asked)?.id ?? 'dashboard';
}

export default function AccountsPage() {
  const [symbol, setSymbol] = useState<string | null>(null);
  const [current, setCurrent] = useState<SectionId>(sectionFromAddress);

  useEffect(() => {
    // Let the spinner paint before the synchronous seeding runs.
    const timer = setTimeout(() => {
      seedDefaultsIfNeeded();
      setSymbol(callCore<{ currency_symbol?: string }>('getAppSettings').currency_symbol || '₹');
    }, 0);
    return () => clearTimeout(timer);
  }, []);

  if (symbol === null) return <Spinner text="Loading accounts…" />;

  const section = SECTIONS.find((s) => s.id === current) ?? SECTIONS[0];
  const Screen = SCREENS[section.id];
  return (
    <div class="acc-area" data-testid="accounts-area">
      <SidePanel current={current} onChoose={setCurrent} />
      <div class="acc-area__content" data-section={section.id}>
        <SectionBoundary key={section.id}>
          <Screen symbol={symbol} go={setCurrent} />
        </SectionBoundary>
      </div>
    </div>
  );
}

function SidePanel({ current, onChoose }: { current: SectionId; onChoose: (id: SectionId) => void }) {
  const groups = sectionGroups();
  return (
    <>
      <nav class="acc-panel" aria-label="Accounts sections">
        {groups.map((group) => (
          <div class="acc-panel__group" key={group.heading ?? 'top'}>
            {group.heading && <h2 class="acc-panel__heading">{group.heading}</h2>}
            {group.sections.map(({ id, label, Icon }) => (
              <button
                key={id}
                type="button"
                class={`acc-panel__item${id === current ? ' is-current' : ''}`}
                aria-current={id === current ? 'page' : undefined}
                onClick={() => onChoose(id)}
              >
                <Icon size={16} aria-hidden="true" />
                <span>{label}</span>
              </button>
            ))}
          </div>
        ))}
      </nav>
      <div class="acc-picker">
        <select
          aria-label="Accounts section"
          value={current}
          onChange={(e) => onChoose(e.currentTarget.value as SectionId)}
        >
          {groups.map((group) =>
            group.heading ? (
              <optgroup key={group.heading} label={group.heading}>
                {group.sections.map(({ id, label }) => <option key={id} value={id}>{label}</option>)}
              </optgroup>
            ) : (
              group.sections.map(({ id, label }) => <option key={id} value={id}>{label}</option>)
            ),
          )}
        </select>
      </div>
    </>
  );
}
