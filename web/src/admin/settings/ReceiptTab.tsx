// The Receipt tab: business and currency with the logo, the receipt and invoice texts and
// switches with the signature block, invoice numbering with its live preview, and which POS
// sections staff see. Each card edits a working copy that its own button stores.
import { useState } from 'preact/hooks';
import { Save } from 'lucide-preact';
import type { AppSettings, InvoiceConfig, ReceiptConfig, TaxSettings } from '../../pos/api';
import { Card, Field, Switch, readImage } from './fields';
import { checkImageSize, formatInvoiceNumber, gstinPlace, invoiceNumberWarning, type SettingsSection } from './api';

export interface ReceiptTabProps {
  settings: AppSettings;
  setSettings: (next: AppSettings) => void;
  receipt: ReceiptConfig;
  setReceipt: (next: ReceiptConfig) => void;
  numbering: InvoiceConfig;
  setNumbering: (next: InvoiceConfig) => void;
  tax: TaxSettings;
  setTax: (next: TaxSettings) => void;
  save: (section: SettingsSection) => void;
}

function SaveButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" class="st-btn st-btn--primary" onClick={onClick}>
      <Save size={16} aria-hidden="true" />
      {label}
    </button>
  );
}

/** An image picker with its preview and "Remove" while an image is set. */
function ImagePicker({ field, value, alt, onPick, onRemove, hint }: {
  field: 'logo' | 'signature';
  value: string | null | undefined;
  alt: string;
  onPick: (dataUrl: string) => void;
  onRemove: () => void;
  hint: string;
}) {
  return (
    <div class="st-image">
      <input
        type="file"
        accept="image/*"
        aria-label={alt.replace(' preview', '') + ' image'}
        onChange={async (e) => {
          const input = e.currentTarget;
          const dataUrl = await readImage(field, input.files?.[0], checkImageSize);
          input.value = '';
          if (dataUrl) onPick(dataUrl);
        }}
      />
      {value ? (
        <div class="st-image__preview">
          <img src={value} alt={alt} />
          <button type="button" class="st-btn" onClick={onRemove}>Remove</button>
        </div>
      ) : null}
      <span class="st-hint">{hint}</span>
    </div>
  );
}

/** The tax settings: on or off, rate, label, inclusive prices and the GST split. */
function TaxCard({ tax, setTax, gstin, save }: {
  tax: TaxSettings; setTax: (next: TaxSettings) => void; gstin: string; save: () => void;
}) {
  const field = <K extends keyof TaxSettings>(key: K, value: TaxSettings[K]) => setTax({ ...tax, [key]: value });
  const place = tax.gst_split ? gstinPlace(gstin) : null;
  return (
    <Card title="Tax Settings" testId="card-tax">
      <div class="st-switches">
        <Switch label="Enable tax" checked={!!tax.enabled} onChange={(on) => field('enabled', on)} />
      </div>
      <div class="st-grid">
        <Field label="Tax Rate (%)">
          {/* Kept as typed; the save reads it and refuses what is not a rate. */}
          <input class="st-input" type="number" min="0" max="100" step="0.01" value={String(tax.rate ?? '')}
            onInput={(e) => setTax({ ...tax, rate: e.currentTarget.value as unknown as number })} />
        </Field>
        <Field label="Tax Label">
          <input class="st-input" placeholder="GST" value={typeof tax.label === 'string' ? tax.label : ''}
            onInput={(e) => field('label', e.currentTarget.value)} />
        </Field>
      </div>
      <div class="st-switches">
        <Switch label="Prices include tax" checked={!!tax.inclusive} onChange={(on) => field('inclusive', on)} />
        <Switch label="Show GST split (CGST/SGST/IGST)" checked={!!tax.gst_split} onChange={(on) => field('gst_split', on)} />
      </div>
      {tax.gst_split ? (
        <span class="st-hint" data-testid="gst-state">
          {place
            ? `Shop state: ${place} (from the GSTIN). Sales inside it show CGST and SGST, sales to another state IGST; invoices add HSN/SAC codes.`
            : 'Enter a valid 15-character GSTIN in "GSTIN / TIN" above: until then documents show one tax row.'}
        </span>
      ) : null}
      <div class="st-actions"><SaveButton label="Save Tax Settings" onClick={save} /></div>
    </Card>
  );
}

export function ReceiptTab(p: ReceiptTabProps) {
  const { settings, receipt, numbering } = p;
  const preview = numbering.template ? formatInvoiceNumber(numbering.template) : '';
  // A GST tax invoice's number has at most 16 characters; shops without the split see no note.
  const numberWarning = preview && p.tax.gst_split ? invoiceNumberWarning(preview) : '';
  const setting = <K extends keyof AppSettings>(key: K, value: AppSettings[K]) => p.setSettings({ ...settings, [key]: value });
  const receiptField = <K extends keyof ReceiptConfig>(key: K, value: ReceiptConfig[K]) => p.setReceipt({ ...receipt, [key]: value });
  const text = (value: unknown) => (typeof value === 'string' ? value : '');

  return (
    <div class="st-stack">
      <Card title="Business & Currency" testId="card-business">
        <div class="st-grid">
          <Field label="Display Name (shown in header)">
            <input class="st-input" placeholder="Quovane" value={text(settings.header_title)}
              onInput={(e) => setting('header_title', e.currentTarget.value)} />
          </Field>
          <Field label="Currency">
            <input class="st-input" placeholder="INR" value={text(settings.currency)}
              onInput={(e) => setting('currency', e.currentTarget.value)} />
          </Field>
          <Field label="Currency Symbol">
            <input class="st-input" placeholder="₹" value={text(settings.currency_symbol)}
              onInput={(e) => setting('currency_symbol', e.currentTarget.value)} />
          </Field>
        </div>
        <div class="st-field">
          <span class="st-field__label">Business Logo (shown on receipts &amp; invoices)</span>
          <ImagePicker
            field="logo"
            value={settings.logo_url}
            alt="logo preview"
            onPick={(url) => setting('logo_url', url)}
            onRemove={() => setting('logo_url', null)}
            hint="PNG/JPG under 300 KB. Toggle visibility per receipt below."
          />
        </div>
        <div class="st-actions"><SaveButton label="Save" onClick={() => p.save('business')} /></div>
      </Card>

      <Card title="Receipt / Invoice Settings" testId="card-receipt">
        <div class="st-grid">
          {([['Receipt Header', 'header'], ['Shop / Business Name', 'shop_name'], ['Address', 'address'],
            ['Phone', 'phone'], ['GSTIN / TIN', 'gstin'], ['Footer Text', 'footer']] as const).map(([label, key]) => (
            <Field key={key} label={label}>
              <input class="st-input" value={text(receipt[key])} onInput={(e) => receiptField(key, e.currentTarget.value)} />
            </Field>
          ))}
        </div>
        <div class="st-switches">
          {([['Show Logo on Receipt', 'show_logo'], ['Show Address on Receipt', 'show_address'],
            ['Show Phone on Receipt', 'show_phone'], ['Show GSTIN on Receipt', 'show_gst'],
            ['Show Signature on Receipt', 'show_signature']] as const).map(([label, key]) => (
            <Switch key={key} label={label} checked={!!receipt[key]} onChange={(on) => receiptField(key, on)} />
          ))}
        </div>
        {receipt.show_signature ? (
          <div class="st-box" data-testid="signature-block">
            <h3>Signature Block</h3>
            <Field label="Label">
              <input class="st-input" placeholder="e.g. Authorized Signature" value={text(receipt.signature_label)}
                onInput={(e) => receiptField('signature_label', e.currentTarget.value)} />
            </Field>
            <div class="st-field">
              <span class="st-field__label">Signature Image (optional)</span>
              <ImagePicker
                field="signature"
                value={receipt.signature_image}
                alt="signature preview"
                onPick={(url) => receiptField('signature_image', url)}
                onRemove={() => receiptField('signature_image', '')}
                hint="If no image is provided, blank space is left above the signature line for hand signing."
              />
            </div>
          </div>
        ) : null}
        <div class="st-actions"><SaveButton label="Save Receipt Config" onClick={() => p.save('receipt')} /></div>
      </Card>

      <TaxCard tax={p.tax} setTax={p.setTax} gstin={text(receipt.gstin)} save={() => p.save('tax')} />

      <Card title="Invoice Numbering" testId="card-numbering">
        <p class="st-card__subtitle">
          Customize the auto-generated invoice number format. Tokens:{' '}
          <code>{'{YYYY} {YY} {MM} {DD} {SEQ} {SEQ:4}'}</code> (the number in <code>{'{SEQ:4}'}</code> is the zero-pad width).
        </p>
        <Field label="Format Template">
          <input class="st-input st-mono" placeholder="{YYYY}{MM}{DD}-INV-{SEQ:4}" value={text(numbering.template)}
            onInput={(e) => p.setNumbering({ ...numbering, template: e.currentTarget.value })} />
        </Field>
        <p class="st-preview" data-testid="numbering-preview">
          Preview: <code>{preview}</code>
        </p>
        {numberWarning ? <p class="st-warning" role="status" data-testid="numbering-warning">{numberWarning}</p> : null}
        <div class="st-field">
          <span class="st-field__label">Sequence Reset</span>
          <div class="st-segments" role="radiogroup" aria-label="Sequence Reset">
            {([['daily', 'Daily reset'], ['continuous', 'Continuous']] as const).map(([value, label]) => (
              <button key={value} type="button" role="radio" aria-checked={numbering.scope === value}
                class={numbering.scope === value ? 'is-selected' : ''}
                onClick={() => p.setNumbering({ ...numbering, scope: value })}>
                {label}
              </button>
            ))}
          </div>
          <span class="st-hint">
            {numbering.scope === 'daily' ? 'The sequence restarts at 1 each day.' : 'A single counter keeps incrementing across days.'}
          </span>
        </div>
        <Switch label="Allow manual invoice number at billing" checked={!!numbering.allow_manual}
          onChange={(on) => p.setNumbering({ ...numbering, allow_manual: on })} />
        <span class="st-hint">Lets the cashier override the auto number on each sale.</span>
        <div class="st-actions"><SaveButton label="Save Numbering" onClick={() => p.save('numbering')} /></div>
      </Card>

      <Card title="POS Dashboard Visibility" testId="card-visibility"
        subtitle="Toggle which sections appear on the POS screen. Disabled sections are completely hidden from staff.">
        <div class="st-switches">
          {([['Show Products', 'show_products'], ['Show Services', 'show_services'],
            ['Show Customer Details', 'show_customer_details']] as const).map(([label, key]) => (
            <Switch key={key} label={label} checked={settings[key] !== false} onChange={(on) => setting(key, on)} />
          ))}
        </div>
        <div class="st-actions"><SaveButton label="Save Visibility" onClick={() => p.save('visibility')} /></div>
      </Card>
    </div>
  );
}
