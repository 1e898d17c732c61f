// The Products and Services screens of the Accounts area: the list with stock and prices, the
// editor, delete, export, the template and the CSV import with its preview.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Download, Pencil, Plus, Trash2, Upload } from 'lucide-preact';
import { ImportPreviewDialog } from './ImportPreviewDialog';
import { ItemDialog } from './ItemDialog';
import {
  catalogueScreen,
  deleteItem,
  downloadTemplate,
  exportList,
  previewImport,
  type CatalogueItem,
  type CatalogueKind,
  type CatalogueRow,
  type ImportPreview,
} from './api';
import './catalogue.css';

const MESSAGE_MS = 2500;

type Editing = { item: CatalogueItem | null } | null;

export function CatalogueScreen({ kind }: { kind: CatalogueKind }) {
  const products = kind === 'products';
  const [version, setVersion] = useState(0);
  const screen = useMemo(() => catalogueScreen(kind), [kind, version]);
  const [message, setMessage] = useState('');
  const [editing, setEditing] = useState<Editing>(null);
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const reload = () => setVersion((v) => v + 1);

  useEffect(() => {
    if (!message) return;
    const timer = setTimeout(() => setMessage(''), MESSAGE_MS);
    return () => clearTimeout(timer);
  }, [message]);

  const show = (text: string) => text && setMessage(text);

  const remove = (row: CatalogueRow) => {
    if (!window.confirm(`Delete "${row.name}"?`)) return;
    const outcome = deleteItem(kind, row.id);
    if (!outcome.ok) {
      window.alert(outcome.reason);
      return;
    }
    reload();
    show(outcome.message);
  };

  const chooseFile = async (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files?.[0];
    input.value = ''; // the same file can be chosen again
    if (file) setPreview(await previewImport(kind, file));
  };

  const exportCsv = async () => show(await exportList(kind));

  const nouns = products ? 'product' : 'service';
  return (
    <section class="cat-screen qv-fade-in" data-testid={`catalogue-${kind}`}>
      <header class="cat-screen__head">
        <div>
          <h1>{screen.title}</h1>
          <p class="cat-screen__sub" data-testid="catalogue-subtitle">{screen.subtitle}</p>
        </div>
      </header>
      <p class={`cat-flash${message ? ' is-shown' : ''}`} role="status" aria-live="polite" data-testid="catalogue-message">
        {message}
      </p>

      <div class="cat-card">
        <div class="cat-card__bar">
          <h2 class="cat-card__title">{screen.cardTitle}</h2>
          <div class="cat-card__actions">
            <button type="button" class="cat-btn" onClick={() => fileInput.current?.click()}>
              <Upload size={16} aria-hidden="true" /> Import CSV
            </button>
            <button type="button" class="cat-btn" disabled={screen.rows.length === 0} onClick={exportCsv}>
              <Download size={16} aria-hidden="true" /> Export CSV
            </button>
            <button
              type="button"
              class={`cat-btn ${products ? 'cat-btn--primary' : 'cat-btn--accent'}`}
              onClick={() => setEditing({ item: null })}
            >
              <Plus size={16} aria-hidden="true" /> Add {products ? 'Product' : 'Service'}
            </button>
            <input
              ref={fileInput}
              type="file"
              accept=".csv,text/csv"
              class="qv-visually-hidden"
              tabIndex={-1}
              aria-hidden="true"
              data-testid="catalogue-file"
              onChange={chooseFile}
            />
          </div>
        </div>
        <p class="cat-card__tip">
          {products ? (
            <>
              Tip: rows are matched by <code>SKU</code> — same SKU updates the existing product, new SKUs are
              added. <TemplateLink kind={kind} />
            </>
          ) : (
            <>
              Services appear in the Services column on the POS main page. <TemplateLink kind={kind} /> · CSV
              rows match by <code>SKU</code>.
            </>
          )}
        </p>

        {screen.rows.length === 0 ? (
          <p class="cat-empty" data-testid="catalogue-empty">{screen.emptyText}</p>
        ) : (
          <ul class="cat-list" aria-label={`${nouns}s`}>
            {screen.rows.map((row) => (
              <Row
                key={row.id}
                row={row}
                products={products}
                onEdit={() => setEditing({ item: row.item })}
                onDelete={() => remove(row)}
              />
            ))}
          </ul>
        )}
      </div>

      {editing && (
        <ItemDialog
          kind={kind}
          item={editing.item}
          symbol={screen.symbol}
          globalRate={screen.globalRate}
          gstSplit={screen.gstSplit}
          defaultIcon={screen.defaultIcon}
          onClose={() => setEditing(null)}
          onSaved={(text) => {
            setEditing(null);
            reload();
            show(text);
          }}
        />
      )}
      {preview && (
        <ImportPreviewDialog
          kind={kind}
          preview={preview}
          onClose={() => setPreview(null)}
          onApplied={(text) => {
            setPreview(null);
            reload();
            show(text);
          }}
        />
      )}
    </section>
  );
}

function TemplateLink({ kind }: { kind: CatalogueKind }) {
  return (
    <button type="button" class="cat-link" onClick={() => void downloadTemplate(kind)}>
      Download template
    </button>
  );
}

interface RowProps {
  row: CatalogueRow;
  products: boolean;
  onEdit: () => void;
  onDelete: () => void;
}

function Row({ row, products, onEdit, onDelete }: RowProps) {
  const tone = row.alert === 'OUT' ? 'error' : row.alert === 'LOW' ? 'warning' : '';
  return (
    <li class="cat-row" data-testid="catalogue-row">
      <span class="cat-row__icon" aria-hidden="true">{row.icon}</span>
      <div class="cat-row__main">
        <div class="cat-row__name">
          <span>{row.name}</span>
          {row.alert && <span class={`cat-badge cat-badge--${tone}`}>{row.alert}</span>}
        </div>
        {row.description && <p class="cat-row__description" title={row.description}>{row.description}</p>}
        <p class="cat-row__meta">
          SKU: <code>{row.sku || '—'}</code>
          {row.stock !== undefined && (
            <>
              {' · Stock: '}
              <span class={tone ? `cat-tone--${tone}` : 'cat-row__stock'}>{row.stock}</span>
            </>
          )}
          {row.cost !== undefined && <>{' · Cost: '}{row.cost}</>}
        </p>
      </div>
      <span class={`cat-row__price${products ? '' : ' cat-row__price--accent'}`}>{row.price}</span>
      <div class="cat-row__actions">
        <button type="button" class="cat-icon-btn" title={products ? 'Edit' : undefined} aria-label={`Edit ${row.name}`}
          data-testid={products ? undefined : 'edit-service'} onClick={onEdit}>
          <Pencil size={15} aria-hidden="true" />
        </button>
        <button
          type="button"
          class="cat-icon-btn cat-icon-btn--danger"
          title={products ? 'Delete' : undefined}
          aria-label={`Delete ${row.name}`}
          data-testid={products ? undefined : 'delete-service'}
          onClick={onDelete}
        >
          <Trash2 size={15} aria-hidden="true" />
        </button>
      </div>
    </li>
  );
}
