import type { LucideIcon } from 'lucide-preact';

/** Stands in for a page whose screen has not been built yet. */
export function NotAvailableYet({ title, Icon }: { title: string; Icon: LucideIcon }) {
  return (
    <div class="qv-centre qv-fade-in">
      <div class="qv-placeholder" data-testid="not-available">
        <div class="qv-placeholder__icon" aria-hidden="true"><Icon size={26} /></div>
        <h1>{title}</h1>
        <p>This page is not available yet.</p>
      </div>
    </div>
  );
}
