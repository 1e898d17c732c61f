// Where a screen that fails goes instead of a blank page: its error said in place of it, with a
// way to try again (a storage read that fails, say, and then comes back). The rest of the page
// (header, side panel) stays usable.
import type { ComponentChildren } from 'preact';
import { useErrorBoundary } from 'preact/hooks';

export function SectionBoundary({ children }: { children: ComponentChildren }) {
  const [error, resetError] = useErrorBoundary();
  if (!error) return <>{children}</>;
  return (
    <div class="qv-centre">
      <div class="qv-startup-error" role="alert" data-testid="section-error">
        <h1>This section could not be shown</h1>
        <pre>{error instanceof Error ? error.message : String(error)}</pre>
        <button type="button" class="qv-btn" onClick={resetError}>Try Again</button>
      </div>
    </div>
  );
}
