// The five group natures in the order the Groups screen offers them, with their badge tints.
import type { Nature } from '../api';

export const NATURES: { id: Nature; label: string; tone: string }[] = [
  { id: 'asset', label: 'Asset', tone: 'success' },
  { id: 'liability', label: 'Liability', tone: 'danger' },
  { id: 'income', label: 'Income', tone: 'accent' },
  { id: 'expense', label: 'Expense', tone: 'warning' },
  { id: 'equity', label: 'Equity', tone: 'primary' },
];

export function NatureBadge({ nature }: { nature: Nature }) {
  const known = NATURES.find((n) => n.id === nature);
  return <span class={`acc-badge acc-badge--${known?.tone ?? 'neutral'}`}>{known?.label ?? nature}</span>;
}
