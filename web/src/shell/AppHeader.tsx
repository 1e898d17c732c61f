import { useEffect, useState } from 'preact/hooks';
import { ArrowLeft, Calculator, ChartColumn, Settings, type LucideIcon } from 'lucide-preact';
import { Link, HOME_PATH } from './router';
import { ThemeToggle } from './theme';
import { DEFAULT_HEADER_TITLE, readHeaderTitle } from './headerTitle';

export type HeaderVariant = 'app' | 'admin' | 'reports' | 'accounts';

interface Section {
  label: string;
  href: string;
  Icon: LucideIcon;
}

const SECTIONS: Record<Exclude<HeaderVariant, 'app'>, Section> = {
  reports: { label: 'Reports', href: '/reports/', Icon: ChartColumn },
  accounts: { label: 'Accounts', href: '/accounts/', Icon: Calculator },
  admin: { label: 'Settings', href: '/admin/', Icon: Settings },
};

const APP_LINKS = [SECTIONS.reports, SECTIONS.accounts, SECTIONS.admin];

export function AppHeader({ variant = 'app' }: { variant?: HeaderVariant }) {
  return (
    <header class="qv-header" data-variant={variant}>
      {variant === 'app' ? <AppBar /> : <SectionBar section={SECTIONS[variant]} />}
    </header>
  );
}

function AppBar() {
  // The stored name is read once per mount, so a renamed header shows after the next page change.
  const [title, setTitle] = useState(DEFAULT_HEADER_TITLE);
  useEffect(() => setTitle(readHeaderTitle()), []);
  return (
    <>
      <Link href={HOME_PATH} class="qv-header__brand">
        <span class="qv-brand-mark" aria-hidden="true">{DEFAULT_HEADER_TITLE.charAt(0)}</span>
        <span class="qv-header__name" data-testid="header-title">{title}</span>
      </Link>
      <nav class="qv-header__nav" aria-label="Sections">
        {APP_LINKS.map(({ label, href, Icon }) => (
          <Link key={href} href={href} class="qv-nav-link" title={label} aria-label={label}>
            <Icon size={17} aria-hidden="true" />
            <span class="qv-nav-link__text">{label}</span>
          </Link>
        ))}
      </nav>
      <span class="qv-header__divider" aria-hidden="true" />
      <ThemeToggle />
    </>
  );
}

function SectionBar({ section: { label, Icon } }: { section: Section }) {
  return (
    <>
      <Link href={HOME_PATH} class="qv-nav-link" aria-label="Back">
        <ArrowLeft size={17} aria-hidden="true" />
        <span>Back</span>
      </Link>
      <h1 class="qv-header__title">
        <Icon size={18} aria-hidden="true" />
        {label}
      </h1>
      <span class="qv-header__spacer" />
      <ThemeToggle />
    </>
  );
}
