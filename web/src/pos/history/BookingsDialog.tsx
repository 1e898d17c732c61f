// The saved bookings: load one into the cart, print it, delete it, or export all as CSV.
import { Bookmark, FileText, Printer, Trash2 } from 'lucide-preact';
import { useMemo, useState } from 'preact/hooks';
import { bookingsView, deleteBooking, exportBookingsCsv, type StoredRecord } from './view';
import { ListDialog, RecordCard } from './ListDialog';

// The cart takes the booking first; the preview then shows what was loaded.
const PRINT_AFTER_LOAD_MS = 50;

export interface BookingsDialogProps {
  loadedBookingId: string | null;
  onClose(): void;
  onLoad(booking: StoredRecord): void;
  onDeleted(id: string): void;
  onPreview(booking: StoredRecord): void;
}

export function BookingsDialog({ loadedBookingId, onClose, onLoad, onDeleted, onPreview }: BookingsDialogProps) {
  const [version, setVersion] = useState(0);
  const { rows, bookings } = useMemo(bookingsView, [version]);
  const record = (id: string) => bookings.find((b) => b.id === id);

  const print = (booking: StoredRecord) => {
    onLoad(booking);
    setTimeout(() => onPreview(booking), PRINT_AFTER_LOAD_MS);
  };
  const remove = (id: string) => {
    if (!window.confirm('Delete this booking?')) return;
    deleteBooking(id);
    onDeleted(id);
    setVersion((v) => v + 1);
  };

  return (
    <ListDialog
      label="Saved Bookings"
      kind="bookings"
      heading={<>
        <h2><Bookmark size={18} aria-hidden="true" /> Saved Bookings</h2>
        <p class="qv-detail__meta">Click to load · Press Print on any row to (re-)print</p>
      </>}
      closeLabel="Close bookings list"
      onClose={onClose}
      tools={
        <button type="button" class="qv-btn qv-btn--small" title="Export bookings as CSV"
          disabled={rows.length === 0} onClick={() => void exportBookingsCsv()}>
          <FileText size={14} aria-hidden="true" /> CSV
        </button>
      }
    >
          {rows.length === 0 ? (
            <div class="qv-list__empty">
              <p class="qv-list__empty-title">No bookings yet</p>
              <p>Save your current cart with the Booking button to resume billing later.</p>
            </div>
          ) : (
            <ul class="qv-cards" aria-label="Bookings">
              {rows.map((row) => {
                const loaded = row.id === loadedBookingId;
                const booking = record(row.id)!;
                return (
                  <li key={row.id} class={`qv-booking${loaded ? ' is-loaded' : ''}`}>
                    <RecordCard tone="booking" line={row.line} amount={row.gross} quantity={row.quantity}
                      onClick={() => onLoad(booking)} title={<>
                        <strong>{row.name}</strong>
                        {row.number && <span class="qv-chip qv-chip--accent">{row.number}</span>}
                        {loaded && <span class="qv-badge qv-badge--cart">In Cart</span>}
                      </>} />
                    <div class="qv-booking__actions">
                      <button type="button" class="qv-btn qv-btn--small" aria-label={`Print booking ${row.name}`}
                        title="Print this booking now (opens preview)" onClick={() => print(booking)}>
                        <Printer size={14} aria-hidden="true" /> Print
                      </button>
                      <button type="button" class="qv-print__icon-btn qv-danger" aria-label={`Delete booking ${row.name}`}
                        title="Delete booking" onClick={() => remove(row.id)}>
                        <Trash2 size={16} />
                      </button>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
    </ListDialog>
  );
}
