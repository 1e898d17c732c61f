// "Close Day": the day so far (an X view at any time), the cash counted as a total or by
// notes and coins against the expected, the Z close once a day, and the past closes.
import { CalendarCheck, Printer } from 'lucide-preact';
import { useMemo, useState } from 'preact/hooks';
import { Modal } from '../../shell/Modal';
import { closeDay, countView, dayView, denominations, pastCloses, saveOpeningFloat } from './api';
import './returns.css';

export function DayCloseDialog({ symbol, onClose, onPrint }: {
  symbol: string;
  onClose(): void;
  /** Opens the report's print preview: a stored close by id, or the X view (null). */
  onPrint(closeId: string | null, openingFloat: string): void;
}) {
  const notes = useMemo(() => denominations(), []);
  const [openingFloat, setOpeningFloat] = useState(() => dayView('').storedFloat);
  const [floatNotice, setFloatNotice] = useState('');
  const [countedTotal, setCountedTotal] = useState('');
  const [counts, setCounts] = useState<Record<number, string>>({});
  const [error, setError] = useState('');
  const [version, setVersion] = useState(0);
  const view = useMemo(() => dayView(openingFloat), [openingFloat, version]);
  const past = useMemo(() => pastCloses(), [version]);
  const args = {
    openingFloat,
    countedTotal,
    denominations: notes.map((note) => ({ note, count: counts[note] ?? '' })),
  };
  const anyCount = notes.some((note) => (counts[note] ?? '').trim() !== '');
  const counted = anyCount || countedTotal.trim() !== '' ? countView(args) : null;

  const close = () => {
    const result = closeDay(args);
    if (!result.ok || !result.close) {
      setError(result.reason ?? 'The day was not closed.');
      return;
    }
    setError('');
    setVersion((v) => v + 1);
    onPrint(result.close.id, openingFloat);
  };

  return (
    <Modal
      title={<span class="qv-modal__title-icon"><CalendarCheck size={18} aria-hidden="true" /> Close Day</span>}
      titleExtra={<span class="qv-return__invoice">{view.date}</span>}
      onClose={onClose}
      wide
      keepOnBackdrop
      testId="day-close-dialog"
      footer={<>
        <button type="button" class="qv-btn" onClick={() => onPrint(null, openingFloat)}>
          <Printer size={15} aria-hidden="true" /> Print X Report
        </button>
        <button type="button" class="qv-btn qv-btn--primary" disabled={view.closed} onClick={close}>
          Close Day (Z)
        </button>
      </>}
    >
      <div class="qv-dayclose">
        <label class="qv-dayclose__row">
          <span>Opening float</span>
          <span class="qv-dayclose__float">
            <input type="text" inputMode="decimal" placeholder="0.00" value={openingFloat}
              onInput={(e) => { setOpeningFloat((e.target as HTMLInputElement).value); setFloatNotice(''); }} />
            <button type="button" class="qv-btn qv-btn--small" title="Keep this float for today's report"
              onClick={() => {
                const saved = saveOpeningFloat(openingFloat);
                if (saved.ok) { setError(''); setFloatNotice('Float saved for this report'); }
                else setError(saved.reason ?? 'The float was not saved.');
              }}>
              Save Float
            </button>
          </span>
        </label>
        {floatNotice && <p role="status" class="qv-dayclose__saved">{floatNotice}</p>}
        <dl aria-label="Day figures">
          {view.figures.map((f) => (
            <div key={f.label} class={f.strong ? 'is-strong' : ''}><dt>{f.label}</dt><dd>{f.value}</dd></div>
          ))}
        </dl>
        {view.closed && <p role="status">Today is closed. Sales from now on belong to the next report.</p>}
        <label class="qv-dayclose__row">
          <span>Counted cash</span>
          <input type="text" inputMode="decimal" placeholder="0.00" value={countedTotal} disabled={anyCount}
            onInput={(e) => { setCountedTotal((e.target as HTMLInputElement).value); setError(''); }} />
        </label>
        <fieldset class="qv-dayclose__notes" aria-label="Count by notes and coins">
          {notes.map((note) => (
            <label key={note}>
              <span>{symbol}{note}</span>
              <input type="text" inputMode="numeric" placeholder="0" aria-label={`Count of ${symbol}${note}`}
                value={counts[note] ?? ''}
                onInput={(e) => { setCounts((c) => ({ ...c, [note]: (e.target as HTMLInputElement).value })); setError(''); }} />
            </label>
          ))}
        </fieldset>
        {counted && counted.ok && (
          <p class={`qv-dayclose__result is-${counted.tone}`} data-testid="count-result">
            Counted {counted.counted} · {counted.tone === 'even' ? 'No difference' : `${counted.tone === 'short' ? 'Short' : 'Over'} ${counted.difference}`}
          </p>
        )}
        {(error || (counted && !counted.ok)) && <p class="qv-return__error" role="alert">{error || counted?.reason}</p>}
        {past.length > 0 && (
          <section aria-label="Past closes">
            <h3 class="qv-detail__label">Past Closes</h3>
            <ul class="qv-dayclose__past">
              {past.map((c) => (
                <li key={c.id}>
                  <strong>{c.number}</strong>
                  <span>{c.date} · counted {c.counted} · {c.difference}</span>
                  <button type="button" class="qv-btn qv-btn--small" aria-label={`Print ${c.number}`}
                    onClick={() => onPrint(c.id, '')}>
                    <Printer size={14} aria-hidden="true" /> Print
                  </button>
                </li>
              ))}
            </ul>
          </section>
        )}
      </div>
    </Modal>
  );
}
