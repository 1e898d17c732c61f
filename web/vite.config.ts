import { defineConfig } from 'vite';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const root = __dirname;
// The build configuration shared with the C++ builds; only the public keys reach the page.
const config = JSON.parse(readFileSync(resolve(root, '../config/build.json'), 'utf8'));

// Every route is a folder with its own index.html, so dist/ is servable by any static server.
export const routes = ['pos', 'admin', 'reports', 'accounts', 'contact'];

export default defineConfig({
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
