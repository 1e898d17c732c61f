export { HistoryDialog, type HistoryDialogProps } from './HistoryDialog';
export { BookingsDialog, type BookingsDialogProps } from './BookingsDialog';
export { SaleDetailDialog } from './SaleDetailDialog';
