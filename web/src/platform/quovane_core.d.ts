declare module '*/generated/quovane_core.mjs' {
  const createQuovaneCore: (options?: Record<string, unknown>) => Promise<unknown>;
  export default createQuovaneCore;
}
