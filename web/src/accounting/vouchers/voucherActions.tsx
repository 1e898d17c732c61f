// Edit, print and delete of one voucher, shared by the Vouchers screen, the Day Book and the
// Ledger Statement: the editor, the delete confirmation (each screen words its own message)
// and the POS-linked notice for vouchers the POS posted, which are never deleted here.
import { useState } from 'preact/hooks';
import { Pencil, Printer, Trash2 } from 'lucide-preact';
import type { Voucher } from '../api';
import { ConfirmDialog } from '../ConfirmDialog';
import { deleteVoucherChecked, printSingleVoucher, storedVoucher } from './api';
import { VoucherEditor } from './VoucherEditor';
import '../common.css';

/** The notice shown instead of deleting a voucher the POS posted. */
export function posLinkedMessage(number: string): string {
  return (
    `${number} was posted automatically from the POS, so it cannot be deleted here. ` +
    "It is replaced whenever its sale (or the product's opening stock) is posted again. " +
    'To change its figures, edit the voucher instead.'
  );
}

type Pending =
  | { kind: 'edit'; voucher: Voucher }
  | { kind: 'delete'; voucher: Voucher; message: string }
  | { kind: 'pos'; voucher: Voucher };

/**
 * The dialogs of a screen's voucher actions. `onChanged` runs after a save or a delete.
 * `deleteMessage` words the confirmation for the screen.
 */
export function useVoucherActions(
  symbol: string,
  onChanged: () => void,
  deleteMessage: (voucher: Voucher) => string,
) {
  const [pending, setPending] = useState<Pending | null>(null);
  const close = () => setPending(null);

  const actions = {
    edit: (voucher: Voucher) => setPending({ kind: 'edit', voucher }),
    print: (voucher: Voucher) => {
      void printSingleVoucher(voucher, symbol).catch((error) => console.warn('[platform] voucher print failed', error));
    },
    remove: (voucher: Voucher) =>
      setPending(
        voucher.source === 'pos'
          ? { kind: 'pos', voucher }
          : { kind: 'delete', voucher, message: deleteMessage(voucher) },
      ),
  };

  /**
   * The same actions for screens that list summaries: the stored voucher is read when a
   * button is pressed; one deleted meanwhile refreshes the screen instead.
   */
  const byId = (id: string, act: (voucher: Voucher) => void) => {
    const voucher = storedVoucher(id);
    if (voucher) act(voucher);
    else onChanged();
  };

  const dialogs = pending && (
    <>
      {pending.kind === 'edit' && (
        <VoucherEditor voucher={pending.voucher} onClose={close} onSaved={() => { close(); onChanged(); }} />
      )}
      {pending.kind === 'delete' && (
        <ConfirmDialog
          title="Delete voucher?"
          message={pending.message}
          confirmLabel="Delete"
          danger
          onCancel={close}
          onConfirm={() => {
            const outcome = deleteVoucherChecked(pending.voucher.id);
            close();
            if (!outcome.ok) window.alert(outcome.reason);
            onChanged();
          }}
        />
      )}
      {pending.kind === 'pos' && (
        <ConfirmDialog
          title="POS-linked voucher"
          message={posLinkedMessage(pending.voucher.number)}
          confirmLabel="Got it"
          cancelLabel="Close"
          onCancel={close}
          onConfirm={close}
        />
      )}
    </>
  );

  return { actions, byId, dialogs };
}

type VoucherActions = ReturnType<typeof useVoucherActions>;

/** A listed voucher's small buttons: print (unless left out), edit and delete. */
export function VoucherRowButtons({ id, actions, print = true }: {
  id: string;
  actions: VoucherActions;
  print?: boolean;
}) {
  const { byId, actions: act } = actions;
  return (
    <span class="acc-row-actions">
      {print && (
        <button type="button" class="acc-icon-btn" title="Print voucher" aria-label="Print voucher" onClick={() => byId(id, act.print)}>
          <Printer size={14} aria-hidden="true" />
        </button>
      )}
      <button type="button" class="acc-icon-btn" title="Edit voucher" aria-label="Edit voucher" onClick={() => byId(id, act.edit)}>
        <Pencil size={14} aria-hidden="true" />
      </button>
      <button type="button" class="acc-icon-btn acc-icon-btn--danger" title="Delete voucher" aria-label="Delete voucher" onClick={() => byId(id, act.remove)}>
        <Trash2 size={14} aria-hidden="true" />
      </button>
    </span>
  );
}
