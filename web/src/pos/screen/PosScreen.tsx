// The point-of-sale page: catalogue on the left, cart on the right (a sliding panel on
// narrow screens). Every cart rule is the core's; this view keeps layout, focus, keyboard
// and dialog state, and forwards the cashier's intent.
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { CalendarCheck } from 'lucide-preact';
import { Catalogue, type ViewMode } from './Catalogue';
import { CartPane } from './CartPane';
import type { LineActions, LineEditor } from './CartLines';
import { BookingDialog, PrintConfirmDialog, QuantityDialog } from './Dialogs';
import { BookmarkIcon, CartIcon, CheckIcon, HistoryIcon, RefreshIcon } from './icons';
import { money, plainNumber } from './format';
import * as engine from './engine';
import type { Booking, CartState, CatalogueItem, Customer, LineKind, PosRecords, PosTransaction } from './engine';
import { BookingsDialog, HistoryDialog } from '../history';
import { DocumentPreview, type DocumentSource } from '../print';
import { DayCloseDialog } from '../returns/DayCloseDialog';
import { isDialogOpen } from '../../shell/focusTrap';
import './pos_screen.css';

const SEARCH_DELAY_MS = 150;
const NOTICE_MS = 3000;
const NARROW_QUERY = '(max-width: 767px)';

type PreviewTarget = DocumentSource;

type QuantityDialogState = { item: CatalogueItem; kind: LineKind; text: string } | null;
type BookingDialogState = { name: string; notes: string } | null;

export function PosScreen() {
  const [records, setRecords] = useState<PosRecords | null>(null);
  const [cart, setCartState] = useState<CartState>(() => engine.emptyCart());
  const cartRef = useRef(cart);
  const setCart = useCallback((next: CartState) => {
    cartRef.current = next;
    setCartState(next);
  }, []);

  const [searchText, setSearchText] = useState('');
  const [appliedSearch, setAppliedSearch] = useState('');
  const [scanMessage, setScanMessage] = useState('');
  const [viewMode, setViewMode] = useState<ViewMode>('grid');
  const [customerOpen, setCustomerOpen] = useState(false);
  const [suggestionsOpen, setSuggestionsOpen] = useState(false);
  const [message, setMessage] = useState('');
  const [qtyDialog, setQtyDialog] = useState<QuantityDialogState>(null);
  const [editor, setEditor] = useState<LineEditor>(null);
  const editorRef = useRef(editor);
  editorRef.current = editor;
  const [cartPanelOpen, setCartPanelOpen] = useState(false);
  // The sale the success notice is about, and whether it has been sent to the printer.
  const [notice, setNotice] = useState<{ sale: PosTransaction; printed: boolean } | null>(null);
  const [printConfirm, setPrintConfirm] = useState<PosTransaction | null>(null);
  const [bookingDialog, setBookingDialog] = useState<BookingDialogState>(null);
  const [preview, setPreview] = useState<PreviewTarget | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [saleDetailOpen, setSaleDetailOpen] = useState(false);
  const [bookingsOpen, setBookingsOpen] = useState(false);
  const [dayCloseOpen, setDayCloseOpen] = useState(false);
  const narrow = useMediaQuery(NARROW_QUERY);

  // The customers are read from the first time the customer section opens.
  const customersWanted = useRef(false);
  const reload = useCallback(() => setRecords(engine.loadRecords(customersWanted.current)), []);
  useEffect(reload, [reload]);
  useEffect(() => {
    if (!customerOpen || customersWanted.current) return;
    customersWanted.current = true;
    reload();
  }, [customerOpen, reload]);

  // The search is taken over 150 ms after the last keystroke.
  useEffect(() => {
    const timer = setTimeout(() => setAppliedSearch(searchText), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchText]);

  // The success notice hides itself 3000 ms after each checkout.
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const tax = records?.tax;
  const bill = useMemo(
    () => (tax ? engine.computeBill(cart, tax) : engine.emptyBill()),
    [tax, cart.lines, cart.discountValue, cart.discountMode],
  );
  const inCart = useMemo(() => new Map(cart.lines.map((l) => [l.id, l.quantity])), [cart.lines]);

  // ---- adding from the catalogue ----
  const onAdd = useCallback((item: CatalogueItem, kind: LineKind) => {
    const next = engine.addByClick(cartRef.current, item, kind);
    if (next !== cartRef.current) setCart(next);
  }, [setCart]);
  // A scanner types a code and Enter into the search field: the one item with that SKU goes
  // into the cart and the field empties for the next scan (it keeps the focus).
  const onScan = useCallback((code: string) => {
    if (!records) return;
    const shown: [CatalogueItem, LineKind][] = [
      ...(records.settings.show_products !== false ? records.products.map((p) => [p, 'product'] as [CatalogueItem, LineKind]) : []),
      ...(records.settings.show_services !== false ? records.services.map((s) => [s as CatalogueItem, 'service'] as [CatalogueItem, LineKind]) : []),
    ];
    const match = engine.matchScannedCode(shown.map(([item]) => item), code);
    if (match.position === null) {
      setScanMessage(match.message ?? '');
      return;
    }
    const [item, kind] = shown[match.position];
    const next = engine.addByClick(cartRef.current, item, kind);
    if (next === cartRef.current) {
      setScanMessage(`Out of stock: ${item.name}`);
      return;
    }
    setCart(next);
    setScanMessage('');
    setSearchText('');
    setAppliedSearch('');
  }, [records, setCart]);
  const onSearch = useCallback((text: string) => {
    setSearchText(text);
    setScanMessage('');
  }, []);
  const onCustomQuantity = useCallback((item: CatalogueItem, kind: LineKind) => {
    setQtyDialog({ item, kind, text: '1' });
  }, []);
  const addFromDialog = () => {
    if (!qtyDialog) return;
    const result = engine.addWithQuantity(cartRef.current, qtyDialog.item, qtyDialog.kind, qtyDialog.text);
    if (result.alert) {
      window.alert(result.alert);
      return;
    }
    if (result.cart !== cartRef.current) {
      setCart(result.cart);
      setQtyDialog(null);
    }
  };

  // ---- line editing ----
  // Applies a price or quantity still being typed, so what is recorded is what is shown.
  const applyEditor = useCallback(() => {
    const e = editorRef.current;
    if (!e) return;
    editorRef.current = null;
    setEditor(null);
    setCart(e.field === 'price'
      ? engine.setLinePrice(cartRef.current, e.lineId, e.text)
      : engine.setLineQuantity(cartRef.current, e.lineId, e.text));
  }, [setCart]);
  const lineActions = useMemo<LineActions>(() => ({
    startEdit: (lineId, field, text) => {
      editorRef.current = { lineId, field, text };
      setEditor(editorRef.current);
    },
    editText: (text) => {
      // Kept at once, not at the next render: F2 may come before it.
      if (editorRef.current) editorRef.current = { ...editorRef.current, text };
      setEditor((e) => (e ? { ...e, text } : e));
    },
    commitEdit: applyEditor,
    cancelEdit: () => {
      editorRef.current = null;
      setEditor(null);
    },
    increment: (id) => setCart(engine.incrementLine(cartRef.current, id)),
    decrement: (id) => setCart(engine.decrementLine(cartRef.current, id)),
    remove: (id) => setCart(engine.removeLine(cartRef.current, id)),
  }), [setCart, applyEditor]);

  const onField = useCallback(<K extends keyof CartState>(field: K, value: CartState[K]) => {
    setCart({ ...cartRef.current, [field]: value });
  }, [setCart]);

  // ---- checkout ----
  const busyRef = useRef(false);
  const lastSale = useRef<PosTransaction | null>(null);
  const showMessage = (text: string) => {
    setMessage(text);
    setCustomerOpen(true);
  };
  const checkout = useCallback(async () => {
    if (!busyRef.current) applyEditor();
    const start = cartRef.current;
    if (busyRef.current || !records || start.lines.length === 0) return;
    busyRef.current = true;
    setCart({ ...start, busy: true });
    // Let "Processing…" paint before the synchronous core call runs.
    await new Promise((ok) => setTimeout(ok, 0));
    try {
      const outcome = engine.completeSale(start);
      if (outcome.event === 'needs-customer') {
        setCart(start);
        showMessage(outcome.message);
        return;
      }
      if (!outcome.ok || !outcome.sale) {
        // Nothing was stored as the cashier was told: keep the cart and say why.
        setCart(start);
        if (outcome.reason) window.alert(outcome.reason);
        return;
      }
      if (outcome.warning) window.alert(outcome.warning);
      setCart(outcome.cart);
      setMessage('');
      setCustomerOpen(false);
      setSuggestionsOpen(false);
      setEditor(null);
      setNotice({ sale: outcome.sale, printed: false });
      setPrintConfirm(outcome.sale);
      lastSale.current = outcome.sale;
      reload();
    } catch (error) {
      setCart(start);
      window.alert(`The sale was not saved: ${error instanceof Error ? error.message : String(error)}`);
    } finally {
      busyRef.current = false;
    }
  }, [records, reload, setCart, applyEditor]);

  // ---- bookings ----
  const openBookingDialog = () => {
    if (!records) return;
    const preset = engine.bookingDialogPreset(cartRef.current);
    if (!preset.open) {
      if (preset.message) showMessage(preset.message);
      return;
    }
    setMessage('');
    setBookingDialog({ name: preset.name, notes: preset.notes });
  };
  const saveBooking = (print: boolean) => {
    if (!records || !bookingDialog) return;
    const outcome = engine.saveCartAsBooking(cartRef.current, bookingDialog.name, bookingDialog.notes);
    if (outcome.event === 'needs-customer') {
      showMessage(outcome.message);
      setBookingDialog(null);
      return;
    }
    if (!outcome.ok) {
      window.alert(outcome.reason);
      return;
    }
    if (!outcome.booking) return;
    setCart(outcome.cart);
    setBookingDialog(null);
    reload();
    if (print) setPreview({ kind: 'booking', booking: outcome.booking });
  };
  const loadBooking = (bookingId: string) => {
    const outcome = engine.loadBookingIntoCart(cartRef.current, bookingId);
    if (outcome.event !== 'booking-loaded') return;
    setCart(outcome.cart);
    setMessage('');
    setEditor(null);
    setBookingsOpen(false);
    if (outcome.openCustomerSection) setCustomerOpen(true);
  };
  const editSale = (saleId: string) => {
    const outcome = engine.loadSaleForEdit(cartRef.current, saleId);
    if (outcome.event === 'refused' && outcome.reason) window.alert(outcome.reason);
    if (outcome.event !== 'sale-loaded') return;
    setCart(outcome.cart);
    setMessage('');
    setEditor(null);
    setSaleDetailOpen(false);
    setHistoryOpen(false);
    setCustomerOpen(true);
    if (narrow) setCartPanelOpen(true);
  };
  const discard = () => {
    setCart(engine.clearCart(cartRef.current).cart);
    setEditor(null);
    setMessage('');
  };

  // ---- keyboard: F2 anywhere but in a dialog; Escape closes the top dialog only ----
  // F2 waits while any dialog is open: a sale recorded behind one would have its confirmation
  // hidden underneath it.
  const keyState = useRef({ checkout, preview, qtyDialog, saleDetailOpen, bookingDialog, bookingsOpen, historyOpen, cartPanelOpen });
  keyState.current = { checkout, preview, qtyDialog, saleDetailOpen, bookingDialog, bookingsOpen, historyOpen, cartPanelOpen };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const s = keyState.current;
      if (e.key === 'F2') {
        e.preventDefault();
        if (!isDialogOpen()) void s.checkout();
      } else if (e.key === 'Escape' && !s.preview) {
        if (s.qtyDialog) setQtyDialog(null);
        else if (s.saleDetailOpen) setSaleDetailOpen(false);
        else if (s.bookingDialog) setBookingDialog(null);
        else if (s.bookingsOpen) setBookingsOpen(false);
        else if (s.historyOpen) setHistoryOpen(false);
        else if (s.cartPanelOpen) setCartPanelOpen(false);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const onPhone = useCallback((text: string) => {
    const phone = engine.keepPhoneDigits(text);
    const c = cartRef.current;
    setCart({ ...c, customer: { ...c.customer, phone } });
    setMessage('');
    setSuggestionsOpen(true);
    return phone;
  }, [setCart]);

  if (!records) return null;
  const { settings } = records;
  const symbol = engine.currencySymbol(records);
  const loadedBookingName = cart.loadedBookingId
    ? records.bookings.find((b) => b.id === cart.loadedBookingId)?.name ?? null
    : null;

  const cartPane = (
    <CartPane
      cart={cart}
      bill={bill}
      change={cart.receivedText === '' ? 0 : engine.changeDue(cart.receivedText, bill.total)}
      symbol={symbol}
      tax={records.tax}
      showCustomer={settings.show_customer_details !== false}
      allowManualNumber={records.invoiceConfig.allow_manual === true}
      nextInvoiceNumber={records.invoiceConfig.allow_manual === true ? engine.peekNextInvoiceNumber(records.invoiceConfig) : ''}
      loadedBookingName={loadedBookingName}
      narrow={narrow}
      editor={editor}
      lineActions={lineActions}
      customer={{
        customers: records.customers,
        open: customerOpen,
        suggestionsOpen,
        message,
        onToggle: () => setCustomerOpen((o) => !o),
        onPhone,
        onName: (name) => {
          setCart({ ...cartRef.current, customer: { ...cartRef.current.customer, name } });
          setMessage('');
        },
        onAddress: (address) =>
          setCart({ ...cartRef.current, customer: { ...cartRef.current.customer, address } }),
        gst: records.tax.gst_split === true ? {
          states: records.gstStates,
          onGstin: (gstin) => {
            setCart({ ...cartRef.current, customer: { ...cartRef.current.customer, gstin } });
            setMessage('');
          },
          onState: (state) => setCart({ ...cartRef.current, customer: { ...cartRef.current.customer, state } }),
        } : undefined,
        onSuggestions: setSuggestionsOpen,
        onChoose: (c: Customer) => {
          const buyer = records.tax.gst_split === true
            ? { gstin: typeof c.gstin === 'string' ? c.gstin : '', state: typeof c.state === 'string' ? c.state : '' }
            : {};
          setCart({ ...cartRef.current, customer: { name: c.name, phone: c.phone, address: c.address, ...buyer } });
          setSuggestionsOpen(false);
          setMessage('');
        },
      }}
      onField={onField}
      onPayment={(mode) => setCart(engine.choosePayment(cartRef.current, mode))}
      onDiscard={discard}
      onBooking={openBookingDialog}
      onCheckout={() => void checkout()}
      onClose={() => setCartPanelOpen(false)}
    />
  );

  return (
    <div class={`pos-screen${narrow ? ' is-narrow' : ''}`}>
      <div class="pos-main">
        <Catalogue
          products={records.products}
          services={records.services}
          showProducts={settings.show_products !== false}
          showServices={settings.show_services !== false}
          searchText={searchText}
          appliedSearch={appliedSearch}
          viewMode={viewMode}
          symbol={symbol}
          inCart={inCart}
          onSearch={onSearch}
          onScan={onScan}
          scanMessage={scanMessage}
          onViewMode={setViewMode}
          onAdd={onAdd}
          onCustomQuantity={onCustomQuantity}
        />
        <div class="pos-bar">
          <button type="button" class="pos-btn pos-btn--ghost" onClick={() => { reload(); setHistoryOpen(true); }}>
            <HistoryIcon size={15} /> History ({records.transactionCount})
          </button>
          <button type="button" class="pos-btn pos-btn--ghost" onClick={() => { reload(); setBookingsOpen(true); }}>
            <BookmarkIcon size={15} /> Bookings ({records.bookings.length})
            {records.bookings.length > 0 && <span class="pos-dot" aria-hidden="true" />}
          </button>
          <button type="button" class="pos-btn pos-btn--ghost" onClick={() => { reload(); setDayCloseOpen(true); }}>
            <CalendarCheck size={15} aria-hidden="true" /> Close Day
          </button>
          <button
            type="button"
            class="pos-icon-btn"
            aria-label="Refresh products and data"
            title="Refresh"
            onClick={reload}
          >
            <RefreshIcon size={16} />
          </button>
          {notice && (
            <p class="pos-notice" role="status">
              <span class="pos-check pos-check--small"><CheckIcon size={14} /></span>
              Invoice {notice.sale.invoice_number} {notice.printed ? 'saved & printed' : 'saved'}
            </p>
          )}
        </div>
      </div>

      <aside
        class={`pos-cart${cartPanelOpen ? ' is-open' : ''}`}
        aria-label="Cart"
        aria-hidden={narrow && !cartPanelOpen ? true : undefined}
      >
        {cartPane}
      </aside>

      {narrow && !cartPanelOpen && (
        <div class="pos-bottombar">
          <span class="pos-bottombar__cart">
            <CartIcon size={20} />
            {cart.lines.length > 0 && <span class="pos-bottombar__badge">{cart.lines.length}</span>}
          </span>
          <span class="pos-bottombar__qty">
            {cart.lines.length === 0
              ? 'Cart empty'
              : `${plainNumber(bill.totalQuantity)}${bill.totalQuantity === 1 ? ' item' : ' items'}`}
          </span>
          <strong class="pos-bottombar__total">{money(symbol, bill.total)}</strong>
          <button type="button" class="pos-btn pos-btn--primary" onClick={() => setCartPanelOpen(true)}>
            View Cart
          </button>
        </div>
      )}

      {historyOpen && (
        <HistoryDialog
          onClose={() => { setHistoryOpen(false); setSaleDetailOpen(false); }}
          onEditSale={(sale) => editSale(sale.id)}
          onDetailOpen={setSaleDetailOpen}
          onPreview={(sale) => setPreview({ kind: 'sale', sale })}
          onPreviewNote={(note) => { reload(); setPreview({ kind: 'credit_note', note }); }}
        />
      )}
      {bookingsOpen && (
        <BookingsDialog
          loadedBookingId={cart.loadedBookingId}
          onClose={() => setBookingsOpen(false)}
          onLoad={(booking) => loadBooking(booking.id)}
          onDeleted={(id) => {
            if (cartRef.current.loadedBookingId === id) setCart({ ...cartRef.current, loadedBookingId: null });
            reload();
          }}
          onPreview={(booking) => setPreview({ kind: 'booking', booking })}
        />
      )}
      {bookingDialog && (
        <BookingDialog
          updating={loadedBookingName !== null}
          name={bookingDialog.name}
          notes={bookingDialog.notes}
          lineCount={cart.lines.length}
          totalQuantity={bill.totalQuantity}
          total={bill.total}
          symbol={symbol}
          onName={(name) => setBookingDialog((d) => (d ? { ...d, name } : d))}
          onNotes={(notes) => setBookingDialog((d) => (d ? { ...d, notes } : d))}
          onSave={saveBooking}
          onClose={() => setBookingDialog(null)}
        />
      )}
      {qtyDialog && (
        <QuantityDialog
          item={qtyDialog.item}
          symbol={symbol}
          text={qtyDialog.text}
          onText={(text) => setQtyDialog((d) => (d ? { ...d, text } : d))}
          onAdd={addFromDialog}
          onCancel={() => setQtyDialog(null)}
        />
      )}
      {printConfirm && (
        <PrintConfirmDialog
          invoiceNumber={printConfirm.invoice_number}
          onSkip={() => setPrintConfirm(null)}
          onPreview={() => {
            setPreview({ kind: 'sale', sale: printConfirm });
            setPrintConfirm(null);
          }}
        />
      )}
      {dayCloseOpen && (
        <DayCloseDialog
          symbol={symbol}
          onClose={() => setDayCloseOpen(false)}
          onPrint={(closeId, openingFloat) => setPreview({ kind: 'day_report', closeId, openingFloat })}
        />
      )}
      {preview && (
        <DocumentPreview
          source={preview}
          onClose={() => setPreview(null)}
          onPrint={() => {
            // Printing the sale just recorded says so in the notice, shown afresh.
            if (preview.kind === 'sale' && preview.sale.id === lastSale.current?.id) {
              setNotice({ sale: lastSale.current, printed: true });
            }
          }}
        />
      )}
    </div>
  );
}

function useMediaQuery(query: string): boolean {
  const [matches, setMatches] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const onChange = () => setMatches(list.matches);
    list.addEventListener('change', onChange);
    onChange();
    return () => list.removeEventListener('change', onChange);
  }, [query]);
  return matches;
}
