// The Reports page's body. The shell (web/src/shell/routes.tsx) loads it on demand and places it
// between the "reports" header and the footer.
import { SectionBoundary } from '../shell/SectionBoundary';
import { ReportsView } from './reports/ReportsView';

export default function ReportsPage() {
  return (
    <SectionBoundary>
      <ReportsView />
    </SectionBoundary>
  );
}
