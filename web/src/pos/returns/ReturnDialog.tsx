// "Return Items": each line of a sale with what can still come back, the quantity to return,
// how the refund is paid and why. The core decides whether the return stands.
import { Undo2 } from 'lucide-preact';
import { useMemo, useState } from 'preact/hooks';
import { Modal } from '../../shell/Modal';
import { recordReturn, returnDialog, type CreditNoteRecord } from './api';
import './returns.css';

export function ReturnDialog({ saleId, onClose, onReturned }: {
  saleId: string;
  onClose(): void;
  onReturned(note: CreditNoteRecord): void;
}) {
  const data = useMemo(() => returnDialog(saleId), [saleId]);
  const [quantities, setQuantities] = useState<Record<number, string>>({});
  const [mode, setMode] = useState(data.modes?.[0] ?? 'Cash');
  const [reason, setReason] = useState('');
  const [error, setError] = useState(data.ok ? '' : data.reason ?? '');
  const [busy, setBusy] = useState(false);

  const confirm = () => {
    if (busy) return;
    setBusy(true);
    const result = recordReturn({
      saleId,
      quantities: Object.entries(quantities).map(([line, quantity]) => ({ line: Number(line), quantity })),
      mode,
      reason: reason.trim(),
    });
    setBusy(false);
    if (!result.ok || !result.note) {
      setError(result.reason ?? 'The return was not recorded.');
      return;
    }
    onReturned(result.note);
  };

  return (
    <Modal
      title={<span class="qv-modal__title-icon"><Undo2 size={18} aria-hidden="true" /> Return Items</span>}
      titleExtra={data.ok ? <span class="qv-return__invoice">{data.invoice}</span> : undefined}
      onClose={onClose}
      onTop
      wide
      keepOnBackdrop
      testId="return-dialog"
      footer={<>
        <button type="button" class="qv-btn" onClick={onClose}>Cancel</button>
        <button type="button" class="qv-btn qv-btn--primary" disabled={!data.ok || busy} onClick={confirm}>
          Confirm Return
        </button>
      </>}
    >
      {data.ok && (
        <form class="qv-return" onSubmit={(e) => { e.preventDefault(); confirm(); }}>
          <table class="qv-return__lines">
            <thead><tr><th>Item</th><th>Rate</th><th>Sold</th><th>Returnable</th><th>Return</th></tr></thead>
            <tbody>
              {data.lines.map((line) => (
                <tr key={line.line}>
                  <td>{line.icon} {line.name}{line.sku && <div class="qv-detail__sku">{line.sku}</div>}</td>
                  <td>{line.rate}</td>
                  <td>{line.soldText}</td>
                  <td>{line.returnableText}</td>
                  <td>
                    <input
                      type="number" min="0" step="any" inputMode="decimal" class="qv-return__qty"
                      aria-label={`Quantity of ${line.name} to return`}
                      placeholder="0"
                      disabled={line.returnable <= 0}
                      value={quantities[line.line] ?? ''}
                      onInput={(e) => {
                        const text = (e.target as HTMLInputElement).value;
                        setQuantities((q) => ({ ...q, [line.line]: text }));
                        setError('');
                      }}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <fieldset class="qv-return__modes">
            <legend>Refund</legend>
            {data.modes.map((m) => (
              <label key={m} class={mode === m ? 'is-active' : ''}>
                <input type="radio" name="refund-mode" value={m} checked={mode === m} onChange={() => setMode(m)} />
                {m}
              </label>
            ))}
          </fieldset>
          <label class="qv-return__reason">
            <span>Reason</span>
            <input type="text" value={reason} maxLength={200} placeholder="Why the goods came back"
              onInput={(e) => setReason((e.target as HTMLInputElement).value)} />
          </label>
          <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
        </form>
      )}
      {error && <p class="qv-return__error" role="alert">{error}</p>}
    </Modal>
  );
}
