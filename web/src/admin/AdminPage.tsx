// The Settings page's body (sign-in and Settings panel). The shell (web/src/shell/routes.tsx)
// loads it on demand and places it between the "admin" header and the footer; replace the
// body, keep the default export.
import { Settings } from 'lucide-preact';
import { NotAvailableYet } from '../shell/NotAvailableYet';

export default function AdminPage() {
  return <NotAvailableYet title="Settings" Icon={Settings} />;
}
