// The three papers a document prints on, as the core defines them.
import { callCore } from '../../platform/core';

export type PaperId = 'thermal' | 'A5' | 'A4';
export interface PaperFormat {
  id: PaperId;
  label: string;
  widthMm: number;
  heightMm: number;
}

let papers: PaperFormat[] | null = null;
export function paperFormats(): PaperFormat[] {
  papers ??= callCore<{ papers: PaperFormat[] }>('documentPapers').papers;
  return papers;
}
