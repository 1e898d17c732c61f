// The route table: which page each address shows and in which frame. Pages of the other rooms
// are loaded on demand from their own folders (each file default-exports its page component):
//   /pos/      web/src/pos/PosPage.tsx
//   /reports/  web/src/admin/ReportsPage.tsx
//   /accounts/ web/src/accounting/AccountsPage.tsx
//   /admin/    web/src/admin/AdminPage.tsx
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { AppHeader, type HeaderVariant } from './AppHeader';
import { ContactPage } from './ContactPage';
import { Footer } from './Footer';
import { Spinner } from './Loading';
import { NotFoundPage } from './NotFoundPage';
import { NOT_FOUND_TITLE, pageTitle } from './pageHead';
import { useCurrentPath } from './router';

type PageModule = { default: ComponentType };

type Route =
  | { variant: HeaderVariant; load: () => Promise<PageModule>; loadingText?: string }
  | { Page: ComponentType };

export const ROUTES: Record<string, Route> = {
  '/pos/': { variant: 'app', load: () => import('../pos/PosPage') },
  '/reports/': { variant: 'reports', load: () => import('../admin/ReportsPage') },
  '/accounts/': { variant: 'accounts', load: () => import('../accounting/AccountsPage') },
  '/admin/': { variant: 'admin', load: () => import('../admin/AdminPage'), loadingText: 'Loading admin panel...' },
  '/contact/': { Page: ContactPage },
};

function titleOf(path: string): string {
  if (!ROUTES[path]) return NOT_FOUND_TITLE;
  return pageTitle(__QV_BUILD_CONFIG__, path.replace(/\//g, ''));
}

/** The page of the current address; a new address remounts page, header and footer. */
export function RouteView() {
  const path = useCurrentPath();
  useEffect(() => {
    document.title = titleOf(path);
  }, [path]);
  const route = ROUTES[path];
  if (!route) return <NotFoundPage />;
  if ('Page' in route) return <route.Page key={path} />;
  return (
    <div class="qv-frame" key={path} data-route={path}>
      <AppHeader variant={route.variant} />
      <LazyPage load={route.load} loadingText={route.loadingText} />
      <Footer />
    </div>
  );
}

const loadedPages = new Map<() => Promise<PageModule>, ComponentType>();

/** Loads a page's code ahead of its first opening; a failure is left for that opening to show. */
export function preloadPage(path: string) {
  const route = ROUTES[path];
  if (!route || 'Page' in route || loadedPages.has(route.load)) return;
  route.load().then((module) => loadedPages.set(route.load, module.default), () => {});
}

function LazyPage({ load, loadingText }: { load: () => Promise<PageModule>; loadingText?: string }) {
  const [Page, setPage] = useState<ComponentType | undefined>(() => loadedPages.get(load));
  const [failure, setFailure] = useState<string>();
  useEffect(() => {
    if (Page) return;
    let mounted = true;
    load().then(
      (module) => {
        loadedPages.set(load, module.default);
        if (mounted) setPage(() => module.default);
      },
      (error) => mounted && setFailure(error instanceof Error ? error.message : String(error)),
    );
    return () => {
      mounted = false;
    };
  }, [load]);
  // data-loaded tells tests (and anyone waiting) that the page itself is on screen.
  return (
    <main class="qv-frame__main" data-loaded={Page ? 'true' : 'false'}>
      {Page ? <Page /> : failure ? <LoadFailure text={failure} /> : <Spinner text={loadingText} />}
    </main>
  );
}

function LoadFailure({ text }: { text: string }) {
  return (
    <div class="qv-centre">
      <div class="qv-startup-error" role="alert">
        <h1>This page could not be loaded</h1>
        <p>Reload the page to try again.</p>
        <pre>{text}</pre>
      </div>
    </div>
  );
}
