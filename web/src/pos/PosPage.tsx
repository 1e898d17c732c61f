// The POS page's body. The shell (web/src/shell/routes.tsx) loads it on demand and places it
// between the application header and the footer; replace the body, keep the default export.
import { Store } from 'lucide-preact';
import { NotAvailableYet } from '../shell/NotAvailableYet';

export default function PosPage() {
  return <NotAvailableYet title="Point of Sale" Icon={Store} />;
}
