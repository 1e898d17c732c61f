// The Accounts page's body. The shell (web/src/shell/routes.tsx) loads it on demand and places
// it between the "accounts" header and the footer; replace the body, keep the default export.
import { Calculator } from 'lucide-preact';
import { NotAvailableYet } from '../shell/NotAvailableYet';

export default function AccountsPage() {
  return <NotAvailableYet title="Accounts" Icon={Calculator} />;
}
