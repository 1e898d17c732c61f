// The Reports page's body. The shell (web/src/shell/routes.tsx) loads it on demand and places it
// between the "reports" header and the footer; replace the body, keep the default export.
import { ChartColumn } from 'lucide-preact';
import { NotAvailableYet } from '../shell/NotAvailableYet';

export default function ReportsPage() {
  return <NotAvailableYet title="Sales Reports" Icon={ChartColumn} />;
}
