// One sale in detail, with its reprint and edit.
import { Pencil, Printer, Undo2 } from 'lucide-preact';
import { useEffect, useMemo, useState } from 'preact/hooks';
import { ListDialog } from './ListDialog';
import { saleDetail, type StoredRecord } from './view';
import { ReturnDialog } from '../returns/ReturnDialog';
import { saleCreditNotes, type CreditNoteRecord } from '../returns/api';

export function SaleDetailDialog({ id, onClose, onPreview, onEdit, onPreviewNote }: {
  id: string;
  onClose(): void;
  onPreview(sale: StoredRecord): void;
  onEdit(sale: StoredRecord): void;
  onPreviewNote?(note: CreditNoteRecord): void;
}) {
  const { view, sale } = useMemo(() => saleDetail(id), [id]);
  const [returning, setReturning] = useState(false);
  const [notesVersion, setNotesVersion] = useState(0);
  const notes = useMemo(() => saleCreditNotes(id), [id, notesVersion]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape' && !returning) onClose(); };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose, returning]);
  if (!view || !sale) return null;
  // The return dialog takes the detail's place and gives it back, with the new note listed.
  if (returning) {
    return (
      <ReturnDialog
        saleId={id}
        onClose={() => setReturning(false)}
        onReturned={(note) => {
          setReturning(false);
          setNotesVersion((v) => v + 1);
          onPreviewNote?.(note);
        }}
      />
    );
  }

  return (
    <ListDialog
      label={`Invoice ${view.invoice}`}
      kind="detail"
      heading={<>
        <h2>
          {view.invoice}
          {view.edited && <span class="qv-badge qv-badge--edited" title={view.editedHint}>Edited</span>}
        </h2>
        <p class="qv-detail__meta">
          {view.stamp}
          {view.delivery && <span> · {view.delivery}</span>}
        </p>
      </>}
      tools={<span class={`qv-chip qv-chip--${view.modeTone}`}>{view.mode}</span>}
      closeLabel="Close invoice details"
      onClose={onClose}
      footer={
        <footer class="qv-print__buttons">
          <button type="button" class="qv-btn" onClick={() => onPreview(sale)}>
            <Printer size={15} aria-hidden="true" /> Preview &amp; Print
          </button>
          <button type="button" class="qv-btn" onClick={() => setReturning(true)}>
            <Undo2 size={15} aria-hidden="true" /> Return Items
          </button>
          <button type="button" class="qv-btn"
            title="Edit this invoice — items, prices, customer; books auto-update" onClick={() => onEdit(sale)}>
            <Pencil size={15} aria-hidden="true" /> Edit
          </button>
          <button type="button" class="qv-btn qv-btn--primary" onClick={onClose}>Close</button>
        </footer>
      }
    >
          {view.customer && (
            <div class="qv-detail__customer">
              <span class="qv-detail__label">Customer</span>
              <strong>{view.customer.name}</strong>
              {view.customer.phone && <span>{view.customer.phone}</span>}
              {view.customer.address && <span>{view.customer.address}</span>}
            </div>
          )}
          <h3 class="qv-detail__label">Items</h3>
          <table class="qv-detail__items">
            <thead><tr><th>#</th><th>Item</th><th>Qty</th><th>Rate</th><th>Amount</th></tr></thead>
            <tbody>
              {view.items.map((item) => (
                <tr key={item.position}>
                  <td>{item.position}</td>
                  <td>
                    {item.icon} {item.name}
                    {item.sku && <div class="qv-detail__sku">{item.sku}</div>}
                  </td>
                  <td>{item.quantity}</td>
                  <td>{item.rate}</td>
                  <td>{item.amount}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <dl class="qv-detail__totals">
            {view.totals.map((row) => (
              <div key={row.label} class={row.grand ? 'is-grand' : ''}><dt>{row.label}</dt><dd>{row.value}</dd></div>
            ))}
          </dl>
          {view.payLater && (
            <div class="qv-detail__paylater"><span>{view.payLater.text}</span><strong>{view.payLater.amount}</strong></div>
          )}
          {view.payment.length > 0 && (
            <dl class="qv-detail__totals qv-detail__payment">
              {view.payment.map((row) => (
                <div key={row.label} class={row.tone ? `is-${row.tone}` : ''}><dt>{row.label}</dt><dd>{row.value}</dd></div>
              ))}
            </dl>
          )}
          {view.notes && <p class="qv-detail__notes"><strong>Note: </strong>{view.notes}</p>}
          {notes.length > 0 && (
            <section aria-label="Credit notes">
              <h3 class="qv-detail__label">Credit Notes</h3>
              <ul class="qv-notes">
                {notes.map((note) => (
                  <li key={note.id}>
                    <strong>{note.number}</strong>
                    <span>{note.stamp}</span>
                    <span class="qv-chip">{note.mode}</span>
                    <span>{note.total}</span>
                    {onPreviewNote && (
                      <button type="button" class="qv-btn qv-btn--small" aria-label={`Print credit note ${note.number}`}
                        onClick={() => onPreviewNote(note.record)}>
                        <Printer size={14} aria-hidden="true" /> Print
                      </button>
                    )}
                  </li>
                ))}
              </ul>
            </section>
          )}
    </ListDialog>
  );
}
