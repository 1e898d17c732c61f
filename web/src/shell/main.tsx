// Entry script of every page.
import { render } from 'preact';
import * as bridge from '../platform/bridge';
import { loadCore } from '../platform/core';
import { askHostIdentifierEarly } from '../platform/device_id';
import { App } from './App';
import { leaveEntryPath, normalisePath } from './router';
import { ROUTES } from './routes';
import './styles.css';

declare global {
  interface Window {
    quovaneBridge?: typeof bridge;
  }
}

const WEB_FONTS =
  'https://fonts.googleapis.com/css2?family=Syne:wght@400;600;700;800&family=Inter:wght@400;500;600&display=swap';

/** Asks the public font service for the heading and body fonts; the font stacks cover its absence. */
function requestWebFonts(): void {
  // The desktop host's content policy refuses the service; the fallbacks apply there.
  if (bridge.isDesktopHost()) return;
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = WEB_FONTS;
  document.head.appendChild(link);
}

leaveEntryPath();
window.quovaneBridge = bridge;
askHostIdentifierEarly();
// Fetched and compiled while the page renders its first frame; CoreGate waits for the same load.
void loadCore().catch(() => {});
render(<App />, document.getElementById('app')!);
// The page's own code is fetched and compiled while the core loads, not after it: the page
// shows only once both are there. A failure shows when the page is imported again.
const route = ROUTES[normalisePath(location.pathname)];
if (route && 'load' in route) route.load().catch(() => {});
if (document.readyState === 'complete') requestWebFonts();
else window.addEventListener('load', requestWebFonts, { once: true });
