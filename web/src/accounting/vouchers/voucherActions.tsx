// Edit, print and delete of one voucher, shared by the Vouchers screen, the Day Book and the
// Ledger Statement: the editor, the delete confirmation (each screen words its own message)
// and the POS-linked notice for vouchers the POS posted, which are never deleted here.
import { useState } from 'preact/hooks';
import type { Voucher } from '../api';
import { ConfirmDialog } from '../ConfirmDialog';
import { deleteVoucherChecked, printSingleVoucher } from './api';
import { VoucherEditor } from './VoucherEditor';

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

  return { actions, dialogs };
}
