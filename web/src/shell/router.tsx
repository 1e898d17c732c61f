// Client-side navigation between the route folders. Every route also has its own index.html,
// so a reload or a typed address lands on the same page; moving between routes in the running
// program keeps the root (theme, gates, backup runner) and swaps only the page.
import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useState } from 'preact/hooks';

const NAVIGATED = 'qv:navigated';

/** "/pos", "/pos/" and "/pos/index.html" are one route: "/pos/". "/" stays "/". */
export function normalisePath(pathname: string): string {
  const trimmed = pathname.replace(/\/index\.html$/, '/').replace(/\/+$/, '');
  return trimmed === '' ? '/' : `${trimmed}/`;
}

/** "/" shows nothing of its own: it stands for the POS page. */
const ENTRY_PATH = '/';
export const HOME_PATH = '/pos/';

/** Replaces the entry address "/" in the history with the POS page, so Back never returns to it. */
export function leaveEntryPath(): void {
  if (normalisePath(location.pathname) === ENTRY_PATH) {
    history.replaceState(history.state, '', HOME_PATH + location.search + location.hash);
  }
}

export function navigate(to: string, { replace = false } = {}): void {
  const url = new URL(to, location.href);
  if (normalisePath(url.pathname) === ENTRY_PATH) url.pathname = HOME_PATH;
  if (url.href === location.href) return;
  if (replace) history.replaceState(null, '', url.href);
  else history.pushState(null, '', url.href);
  window.dispatchEvent(new Event(NAVIGATED));
}

/** Calls `listener` at every move to another address (a link, Back/Forward); answers its removal. */
export function onNavigation(listener: () => void): () => void {
  window.addEventListener('popstate', listener);
  window.addEventListener(NAVIGATED, listener);
  return () => {
    window.removeEventListener('popstate', listener);
    window.removeEventListener(NAVIGATED, listener);
  };
}

/** The current route path, updated on navigation and on Back/Forward. */
export function useCurrentPath(): string {
  const [path, setPath] = useState(() => normalisePath(location.pathname));
  useEffect(() => {
    const update = () => setPath(normalisePath(location.pathname));
    const stop = onNavigation(update);
    // Effects run after the first paint: a click in between moved the address unheard.
    update();
    return stop;
  }, []);
  return path;
}

type LinkProps = JSX.HTMLAttributes<HTMLAnchorElement> & { href: string; children?: ComponentChildren };

/** An ordinary link that moves within the program without reloading it. */
export function Link({ href, onClick, ...rest }: LinkProps) {
  const handleClick = (event: JSX.TargetedMouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (
      event.defaultPrevented || event.button !== 0 ||
      event.metaKey || event.ctrlKey || event.shiftKey || event.altKey
    ) return;
    const url = new URL(href, location.href);
    if (url.origin !== location.origin) return;
    event.preventDefault();
    navigate(url.href);
  };
  return <a href={href} onClick={handleClick} {...rest} />;
}
