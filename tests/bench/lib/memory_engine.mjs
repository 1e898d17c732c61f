// An in-memory storage engine with the desktop host's contract (text operations and change
// stamps), for books far beyond the browser's 5.2 million characters of local storage.
// Installed before the page's scripts run:
//   await context.addInitScript(installMemoryEngine, entries /* [key, value] pairs, optional */);
// Runs in the page; must not close over anything.
export function installMemoryEngine(entries) {
  const items = new Map(entries ?? []);
  const stamps = new Map();
  let lastStamp = 0;
  const changed = (k) => stamps.set(k, ++lastStamp);
  window.quovaneHostStorage = {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => { items.set(k, String(v)); changed(k); },
    removeItem: (k) => { items.delete(k); changed(k); },
    keys: () => [...items.keys()],
    changeStamp: (k) => stamps.get(k) ?? 0,
  };
}
