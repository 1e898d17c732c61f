// The import preview: what a chosen file would add and update, its problems line by line, and
// the choice between merging into the list and replacing it.
import { useState } from 'preact/hooks';
import { FileText } from 'lucide-preact';
import { Modal } from '../../shell/Modal';
import { applyImport, type CatalogueKind, type ImportPreview } from './api';

const SHOWN_ISSUES = 50;

interface ImportPreviewDialogProps {
  kind: CatalogueKind;
  preview: ImportPreview;
  onClose: () => void;
  onApplied: (message: string) => void;
}

export function ImportPreviewDialog({ kind, preview, onClose, onApplied }: ImportPreviewDialogProps) {
  const [mode, setMode] = useState<'merge' | 'replace'>('merge');
  const adds = preview.toAdd.length;
  const updates = preview.toUpdate.length;
  const errors = preview.errorCount;
  const nothing = adds + updates === 0;
  const nouns = kind;

  const apply = () => {
    if (mode === 'replace' && !window.confirm(preview.replaceQuestion)) return;
    const outcome = applyImport(kind, mode, preview);
    if (!outcome.ok) {
      window.alert(outcome.reason);
      return;
    }
    onApplied(outcome.message);
  };

  return (
    <Modal
      wide
      testId="import-preview"
      title={
        <span class="qv-modal__title-icon">
          <FileText size={18} aria-hidden="true" /> Import Preview
        </span>
      }
      onClose={onClose}
      footer={
        <>
          <button type="button" class="cat-btn" onClick={onClose}>Cancel</button>
          <button
            type="button"
            class={`cat-btn ${mode === 'replace' ? 'cat-btn--danger' : 'cat-btn--primary'}`}
            disabled={nothing}
            onClick={apply}
          >
            {mode === 'replace' ? 'Replace All' : 'Import'}
          </button>
        </>
      }
    >
      <div class="cat-counters">
        <Counter label="New" value={adds} tone="success" />
        <Counter label="Updates" value={updates} tone="primary" />
        <Counter label="Errors" value={errors} tone={errors > 0 ? 'error' : 'muted'} />
      </div>

      {preview.errors.length > 0 && (
        <div class="cat-issues" data-testid="import-issues">
          <h3>Issues</h3>
          <ul>
            {preview.errors.slice(0, SHOWN_ISSUES).map((message, i) => <li key={i}>{message}</li>)}
          </ul>
          {errors > SHOWN_ISSUES && <p class="cat-issues__more">…and {errors - SHOWN_ISSUES} more</p>}
        </div>
      )}

      {!nothing && (
        <div class="cat-mode">
          <h3>Import Mode</h3>
          <div class="cat-segmented" role="group" aria-label="Import Mode">
            <button
              type="button"
              class={mode === 'merge' ? 'is-active' : ''}
              aria-pressed={mode === 'merge'}
              onClick={() => setMode('merge')}
            >
              Merge
            </button>
            <button
              type="button"
              class={mode === 'replace' ? 'is-active is-danger' : ''}
              aria-pressed={mode === 'replace'}
              onClick={() => setMode('replace')}
            >
              Replace All
            </button>
          </div>
          <p class={`cat-mode__hint${mode === 'replace' ? ' is-danger' : ''}`}>
            {mode === 'merge'
              ? `Update matched SKUs, add new ones. Untouched ${nouns} stay.`
              : `⚠️ Delete ALL existing ${nouns} and import only the CSV rows.`}
          </p>
        </div>
      )}
    </Modal>
  );
}

function Counter({ label, value, tone }: { label: string; value: number; tone: string }) {
  return (
    <div class={`cat-counter cat-counter--${tone}`} data-testid={`count-${label.toLowerCase()}`}>
      <span class="cat-counter__value">{value}</span>
      <span class="cat-counter__label">{label}</span>
    </div>
  );
}
