// Profit & Loss and Trading Account: income against expense for the period, one layout.
import { computeProfitAndLoss, computeTradingAccount, type Section } from '../api';
import type { SectionProps } from '../sections';
import { Computing, ExportButtons, money, ScreenHead, useComputed, useOpenLedger } from './common';
import { DateRangePicker, usePeriod } from './DateRangePicker';
import { SectionList, SectionPanel } from './SectionPanel';

interface ResultStatement {
  income: Section[];
  expense: Section[];
  income_total: number;
  expense_total: number;
}

interface Layout {
  kind: 'profit-loss' | 'trading-account';
  title: string;
  testId: string;
  compute: (range: { from: string; to: string }) => ResultStatement;
  result: (statement: ResultStatement) => number;
  profit: string;
  loss: string;
  incomeTitle: string;
  expenseTitle: string;
  incomeEmpty: string;
  expenseEmpty: string;
  incomeWord: string;
  expenseWord: string;
  marginWord: string;
  hint: boolean;
  busyState: boolean;
  expenseFirst: boolean;
}

const PROFIT_AND_LOSS: Layout = {
  kind: 'profit-loss',
  title: 'Profit & Loss',
  testId: 'statement-pl',
  compute: computeProfitAndLoss,
  result: (s) => (s as ReturnType<typeof computeProfitAndLoss>).net_profit,
  profit: 'Net Profit',
  loss: 'Net Loss',
  incomeTitle: 'Income',
  expenseTitle: 'Expense',
  incomeEmpty: 'No income recorded yet.',
  expenseEmpty: 'No expenses recorded yet.',
  incomeWord: 'Income',
  expenseWord: 'Expense',
  marginWord: 'Margin',
  hint: true,
  busyState: true,
  expenseFirst: false,
};

const TRADING_ACCOUNT: Layout = {
  kind: 'trading-account',
  title: 'Trading Account',
  testId: 'statement-trading',
  compute: computeTradingAccount,
  result: (s) => (s as ReturnType<typeof computeTradingAccount>).gross_profit,
  profit: 'Gross Profit',
  loss: 'Gross Loss',
  incomeTitle: 'Cr — Revenue (Sales + Direct Incomes)',
  expenseTitle: 'Dr — Cost (Purchases + Direct Expenses)',
  incomeEmpty: 'No activity in this period.',
  expenseEmpty: 'No activity in this period.',
  incomeWord: 'Revenue',
  expenseWord: 'Cost',
  marginWord: 'GP Margin',
  hint: false,
  busyState: false,
  expenseFirst: true,
};

export const ProfitLossScreen = (props: SectionProps) => <ResultScreen {...props} layout={PROFIT_AND_LOSS} />;
export const TradingAccountScreen = (props: SectionProps) => <ResultScreen {...props} layout={TRADING_ACCOUNT} />;

function ResultScreen({ symbol, layout }: SectionProps & { layout: Layout }) {
  const [choice, setChoice, period] = usePeriod();
  const [open, toggle] = useOpenLedger();
  const statement = useComputed(() => layout.compute({ from: period.from, to: period.to }), [period.from, period.to]);
  const result = statement ? layout.result(statement) : 0;
  const word = result >= 0 ? layout.profit : layout.loss;
  const tone = result >= 0 ? 'st-dr' : 'st-cr';
  const hasSections = !!statement && statement.income.length + statement.expense.length > 0;

  const panel = (side: 'income' | 'expense') => {
    const income = side === 'income';
    const sections = statement![side];
    return (
      <SectionPanel
        title={income ? layout.incomeTitle : layout.expenseTitle}
        tone={income ? 'in' : 'out'}
        total={income ? statement!.income_total : statement!.expense_total}
        symbol={symbol}
        empty={sections.length ? null : income ? layout.incomeEmpty : layout.expenseEmpty}
        testId={`panel-${side}`}
      >
        <SectionList sections={sections} symbol={symbol} breakdown={{ open, toggle }} />
      </SectionPanel>
    );
  };

  return (
    <section class="st-screen qv-fade-in" data-testid={layout.testId}>
      <ScreenHead
        title={layout.title}
        line={statement ? <span class={tone}>{`${word}: ${money(symbol, Math.abs(result))}`}</span> : ''}
      />
      <div class="st-bar">
        <DateRangePicker value={choice} onChange={setChoice} />
        {hasSections && (
          <ExportButtons
            symbol={symbol}
            busyState={layout.busyState}
            doc={() => ({ kind: layout.kind, label: period.label, statement })}
          />
        )}
      </div>
      {!statement ? (
        <Computing />
      ) : (
        <>
          {layout.hint && <p class="st-hint">Click any ledger to expand its voucher history.</p>}
          <div class="st-panels">
            {layout.expenseFirst ? <>{panel('expense')}{panel('income')}</> : <>{panel('income')}{panel('expense')}</>}
          </div>
          <div class="st-result" data-testid="statement-summary">
            <div class="st-result__main">
              <span>{`${word} for ${period.label}`}</span>
              <strong class={tone}>{money(symbol, Math.abs(result))}</strong>
            </div>
            <span>{`${layout.incomeWord}: ${money(symbol, statement.income_total)}`}</span>
            <span>{`${layout.expenseWord}: ${money(symbol, statement.expense_total)}`}</span>
            <span>
              {`${layout.marginWord}: `}
              {statement.income_total > 0 ? `${((result / statement.income_total) * 100).toFixed(1)}%` : '—'}
            </span>
          </div>
        </>
      )}
    </section>
  );
}
