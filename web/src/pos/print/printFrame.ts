// Prints an HTML document through a hidden frame, so the page itself is never printed. In
// the desktop host the frame's print opens the system print dialog.
export const PRINT_FRAME_ID = '__qv_preview_print__';
const PRINT_DELAY_MS = 250;

export interface PaperSize {
  widthMm: number;
  heightMm: number;
}

export function printHtml(html: string, paper: PaperSize): void {
  document.getElementById(PRINT_FRAME_ID)?.remove();

  const frame = document.createElement('iframe');
  frame.id = PRINT_FRAME_ID;
  frame.setAttribute('aria-hidden', 'true');
  Object.assign(frame.style, {
    position: 'fixed', top: '0', left: '-10000px', width: `${paper.widthMm}mm`,
    height: `${paper.heightMm}mm`, border: '0', zIndex: '-1',
  });
  document.body.appendChild(frame);

  const doc = frame.contentDocument;
  if (!doc) {
    frame.remove();
    return;
  }
  doc.open();
  doc.write(html);
  doc.close();

  const cleanUp = () => {
    frame.remove();
    window.removeEventListener('afterprint', cleanUp);
  };
  window.addEventListener('afterprint', cleanUp);

  setTimeout(() => {
    try {
      const view = frame.contentWindow;
      if (!view) throw new Error('print frame has no window');
      view.focus();
      view.print();
    } catch {
      // Printing from the frame failed: give the user the document in a window of its own.
      const win = window.open('', '_blank');
      if (win) {
        win.document.write(html);
        win.document.close();
      }
      cleanUp();
    }
  }, PRINT_DELAY_MS);
}
