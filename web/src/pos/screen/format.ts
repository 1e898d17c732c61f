// Display forms of figures. The amounts arrive already rounded by the core; these only
// write them the way the screen shows them.

/** Symbol immediately followed by the amount with exactly 2 decimals, no grouping. */
export function money(symbol: string, amount: number): string {
  return symbol + amount.toFixed(2);
}

/** A whole number as is, otherwise with `decimals` decimals (1 on badges and lines). */
export function quantityText(quantity: number, decimals = 1): string {
  return Number.isInteger(quantity) ? String(quantity) : quantity.toFixed(decimals);
}

/** A figure written plainly: the shortest text, at most 3 decimals (quantities, counts). */
export function plainNumber(n: number): string {
  return String(Number(n.toFixed(3)));
}
