// The period picker of the statement screens: the preset buttons and, for "Custom", two date
// fields whose values survive switching presets. Every screen starts on "FY".
import { useMemo, useState } from 'preact/hooks';
import { DateField } from '../../shell/DateField';
import { getCurrentFiscalYear } from '../api';
import { periodPresets, statementPeriod, type Period, type PeriodChoice } from './api';

/** The screen's period choice and the period it stands for today. */
export function usePeriod(): [PeriodChoice, (choice: PeriodChoice) => void, Period] {
  const [choice, setChoice] = useState<PeriodChoice>({ preset: 'fy', custom_from: '', custom_to: '' });
  const fyFrom = useMemo(() => (choice.preset === 'fy' ? getCurrentFiscalYear().from : ''), [choice.preset]);
  const period = useMemo(() => statementPeriod(choice, fyFrom), [choice, fyFrom]);
  return [choice, setChoice, period];
}

export function DateRangePicker({ value, onChange }: {
  value: PeriodChoice;
  onChange: (choice: PeriodChoice) => void;
}) {
  return (
    <div class="st-period" role="group" aria-label="Period" data-testid="period-picker">
      <div class="st-period__presets">
        {periodPresets().map(({ id, label }) => (
          <button
            key={id}
            type="button"
            class={`st-period__preset${value.preset === id ? ' is-current' : ''}`}
            aria-pressed={value.preset === id}
            onClick={() => onChange({ ...value, preset: id })}
          >
            {label}
          </button>
        ))}
      </div>
      {value.preset === 'custom' && (
        <div class="st-period__custom">
          <DateField
            aria-label="Range start date"
            value={value.custom_from}
            onChange={(custom_from) => onChange({ ...value, custom_from })}
          />
          <span aria-hidden="true">→</span>
          <DateField
            aria-label="Range end date"
            value={value.custom_to}
            onChange={(custom_to) => onChange({ ...value, custom_to })}
          />
        </div>
      )}
    </div>
  );
}
