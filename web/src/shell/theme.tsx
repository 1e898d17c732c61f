// The theme word lives in the page's storage engine (local storage unless the host provides
// one) under qv-theme, outside the record store, and is shown by the root element's
// data-theme. Any word other than "light" is styled as dark.
import { createContext, type ComponentChildren } from 'preact';
import { useContext, useEffect, useState } from 'preact/hooks';
import { Moon, Sun } from 'lucide-preact';
import { localEngine } from '../platform/storage';
import { THEME_KEY } from './pageHead';

export type Theme = string;

interface ThemeState {
  theme: Theme;
  toggle(): void;
}

const ThemeContext = createContext<ThemeState>({ theme: 'dark', toggle: () => {} });

export function useTheme(): ThemeState {
  return useContext(ThemeContext);
}

function readStoredTheme(): Theme {
  try {
    return localEngine().getItem(THEME_KEY) || 'dark';
  } catch {
    return 'dark';
  }
}

function showTheme(theme: Theme): void {
  document.documentElement.setAttribute('data-theme', theme);
}

export function ThemeProvider({ children }: { children: ComponentChildren }) {
  const [theme, setTheme] = useState<Theme>('dark');

  useEffect(() => {
    const stored = readStoredTheme();
    setTheme(stored);
    showTheme(stored);
  }, []);

  const toggle = () => {
    const next = theme === 'dark' ? 'light' : 'dark';
    setTheme(next);
    showTheme(next);
    try {
      // Written directly: the word reaches the data file with the next mirror save.
      localEngine().setItem(THEME_KEY, next);
    } catch (error) {
      console.warn('[platform] could not keep the theme:', error);
    }
  };

  return <ThemeContext.Provider value={{ theme, toggle }}>{children}</ThemeContext.Provider>;
}

export function ThemeToggle() {
  const { theme, toggle } = useTheme();
  const isLight = theme === 'light';
  const label = isLight ? 'Switch to dark mode' : 'Switch to light mode';
  return (
    <button type="button" class="qv-icon-button" title={label} aria-label={label} onClick={toggle}>
      {isLight ? <Moon size={18} /> : <Sun size={18} />}
    </button>
  );
}
