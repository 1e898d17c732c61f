import { render } from 'preact';
import { loadCore } from '../platform/core';

// Starts a page: loads the core, then renders. The shell grows its start-up order here.
export async function bootPage(route: string): Promise<void> {
  const root = document.getElementById('app')!;
  const core = await loadCore();
  (window as unknown as { quovaneCore: unknown }).quovaneCore = core;
  render(
    <main data-route={route}>
      <h1>Quovane</h1>
      <p data-testid="core-status">Core ready: {core.roundMoney(0.125).toFixed(2)}</p>
    </main>,
    root,
  );
}
