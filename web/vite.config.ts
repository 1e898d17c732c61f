import { defineConfig, type Plugin } from 'vite';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pageHeadHtml, webManifest } from './src/shell/pageHead';

const root = __dirname;
// The build configuration shared with the C++ builds; only the public keys reach the page.
const config = JSON.parse(readFileSync(resolve(root, '../config/build.json'), 'utf8'));

// Every route is a folder with its own index.html, so dist/ is servable by any static server.
export const routes = ['pos', 'admin', 'reports', 'accounts', 'contact'];

// Writes the shared head (metadata, pre-paint theme script) into every page and emits the
// web manifest, both from the build configuration.
function quovanePages(): Plugin {
  return {
    name: 'quovane-pages',
    transformIndexHtml(html, ctx) {
      const route = ctx.path.split('/').filter(Boolean).slice(0, -1).join('/');
      return html.replace('<!--qv-head-->', pageHeadHtml(config, route));
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'manifest.json', source: webManifest(config) });
    },
  };
}

export default defineConfig({
  plugins: [quovanePages()],
  root,
  base: '/',
  publicDir: resolve(root, 'public'),
  define: { __QV_BUILD_CONFIG__: JSON.stringify(config) },
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    outDir: resolve(root, 'dist'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    rollupOptions: {
      input: Object.fromEntries([
        ['index', resolve(root, 'index.html')],
        ...routes.map((r) => [r, resolve(root, r, 'index.html')]),
      ]),
    },
  },
  server: { host: '127.0.0.1' },
  preview: { host: '127.0.0.1' },
});
