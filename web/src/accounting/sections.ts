// The sections of the Accounts area's side panel, in order, under their headings.
import type { ComponentType } from 'preact';
import {
  BookOpen,
  BookText,
  ChartColumn,
  FileSpreadsheet,
  FolderTree,
  LayoutDashboard,
  Library,
  Package,
  Receipt,
  Scale,
  TrendingUp,
  Users,
  Wrench,
  Landmark,
  type LucideIcon,
} from 'lucide-preact';

export type SectionId =
  | 'dashboard'
  | 'groups'
  | 'ledgers'
  | 'customers'
  | 'products'
  | 'services'
  | 'vouchers'
  | 'day-book'
  | 'ledger-stmt'
  | 'trial-balance'
  | 'trading'
  | 'pl'
  | 'balance-sheet'
  | 'sales-reports';

export interface Section {
  id: SectionId;
  label: string;
  heading: string | null; // the dashboard stands above every heading
  Icon: LucideIcon;
}

export const SECTIONS: Section[] = [
  { id: 'dashboard', label: 'Dashboard', heading: null, Icon: LayoutDashboard },
  { id: 'groups', label: 'Groups', heading: 'Masters', Icon: FolderTree },
  { id: 'ledgers', label: 'Ledgers', heading: 'Masters', Icon: Library },
  { id: 'customers', label: 'Customers', heading: 'Masters', Icon: Users },
  { id: 'products', label: 'Products', heading: 'Inventory', Icon: Package },
  { id: 'services', label: 'Services', heading: 'Inventory', Icon: Wrench },
  { id: 'vouchers', label: 'Vouchers', heading: 'Transactions', Icon: Receipt },
  { id: 'day-book', label: 'Day Book', heading: 'Reports', Icon: BookOpen },
  { id: 'ledger-stmt', label: 'Ledger Statement', heading: 'Reports', Icon: BookText },
  { id: 'trial-balance', label: 'Trial Balance', heading: 'Reports', Icon: Scale },
  { id: 'trading', label: 'Trading Account', heading: 'Reports', Icon: FileSpreadsheet },
  { id: 'pl', label: 'Profit & Loss', heading: 'Reports', Icon: TrendingUp },
  { id: 'balance-sheet', label: 'Balance Sheet', heading: 'Reports', Icon: Landmark },
  { id: 'sales-reports', label: 'Statistics', heading: 'Reports', Icon: ChartColumn },
];

/** The sections grouped under their headings, in order (the dashboard's group has no heading). */
export function sectionGroups(): { heading: string | null; sections: Section[] }[] {
  const groups: { heading: string | null; sections: Section[] }[] = [];
  for (const section of SECTIONS) {
    const last = groups[groups.length - 1];
    if (last && last.heading === section.heading) last.sections.push(section);
    else groups.push({ heading: section.heading, sections: [section] });
  }
  return groups;
}

/** What every section's screen receives from the area. */
export interface SectionProps {
  symbol: string;
  go: (id: SectionId) => void;
}

export type SectionScreen = ComponentType<SectionProps>;
