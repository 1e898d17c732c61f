// The Accounts area's confirmation: a modal above every other dialog (the voucher editor
// included) with a warning sign, the message, and Cancel before the confirm button.
import { TriangleAlert } from 'lucide-preact';
import { Modal } from '../shell/Modal';
import './common.css';

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel = 'Confirm',
  cancelLabel = 'Cancel',
  danger = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  return (
    <Modal
      onTop
      panelClass="acc-confirm"
      testId="confirm-dialog"
      onClose={onCancel}
      title={
        <span class="acc-confirm__title">
          <TriangleAlert size={18} aria-hidden="true" class={danger ? 'acc-tone--danger' : 'acc-tone--warning'} />
          {title}
        </span>
      }
      footer={
        <>
          <button type="button" class="acc-btn" onClick={onCancel}>{cancelLabel}</button>
          <button type="button" class={`acc-btn ${danger ? 'acc-btn--danger' : 'acc-btn--primary'}`} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </>
      }
    >
      <p class="acc-confirm__message">{message}</p>
    </Modal>
  );
}
