// The document head every page shares, written into each page's HTML at build time (see
// vite.config.ts) so the theme is right before the first paint. Runs in Node at build time and
// in the page (titles), so it takes the build configuration as an argument.

export interface HeadConfig {
  product_name: string;
  maker_name: string;
}

export const THEME_KEY = 'qv-theme';

export const DOCUMENT_DESCRIPTION = 'All-in-one venue ticketing and billing — offline, fast, and secure';
export const MANIFEST_DESCRIPTION = 'All-in-one venue ticketing and POS billing — offline, fast, and secure';
export const THEME_COLOUR = '#08090c';
export const NOT_FOUND_TITLE = '404: This page could not be found.';

/**
 * Sets data-theme from the stored word before anything paints, read from the host's storage
 * engine where there is one (see platform/storage.ts). The desktop host admits it by its hash,
 * so its text must stay byte-for-byte the same on every page.
 */
export const THEME_PREPAINT_SCRIPT =
  `try{var t=(window.quovaneHostStorage||localStorage).getItem('${THEME_KEY}');` +
  `document.documentElement.setAttribute('data-theme',t||'dark')}catch(e){}`;

/** Title of the page served at `route` ("contact", "pos", ... or "" for the entry page). */
export function pageTitle(config: HeadConfig, route: string): string {
  return route === 'contact' ? config.maker_name : config.product_name;
}

export function webManifest(config: HeadConfig): string {
  const manifest = {
    name: config.product_name,
    short_name: config.product_name,
    description: MANIFEST_DESCRIPTION,
    start_url: '/',
    display: 'standalone',
    background_color: '#FFF8F0',
    theme_color: '#8B5E3C',
    orientation: 'portrait-primary',
    icons: [192, 512].map((size) => ({
      src: `/icons/icon-${size}.png`,
      sizes: `${size}x${size}`,
      type: 'image/png',
      purpose: 'any',
    })),
  };
  return JSON.stringify(manifest, null, 2) + '\n';
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** The head elements of one page, theme script first. */
export function pageHeadHtml(config: HeadConfig, route: string): string {
  return [
    `<meta charset="UTF-8" />`,
    `<script>${THEME_PREPAINT_SCRIPT}</script>`,
    `<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1" />`,
    `<title>${escapeHtml(pageTitle(config, route))}</title>`,
    `<meta name="description" content="${escapeHtml(DOCUMENT_DESCRIPTION)}" />`,
    `<meta name="theme-color" content="${THEME_COLOUR}" />`,
    `<link rel="manifest" href="/manifest.json" />`,
    `<link rel="icon" type="image/png" sizes="192x192" href="/icons/icon-192.png" />`,
    `<link rel="apple-touch-icon" href="/icons/icon-192.png" />`,
  ].join('\n    ');
}
