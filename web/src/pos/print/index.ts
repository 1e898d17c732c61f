export { PrintPreviewDialog, type PrintPreviewProps } from './PrintPreviewDialog';
export { DocumentPreview, buildDocument, CLOSE_HINT, type DocumentSource } from './documents';
export { paperFormats, type PaperId, type PaperFormat } from './papers';
export { printHtml, PRINT_FRAME_ID } from './printFrame';
