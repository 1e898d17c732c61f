import { useEffect, useState } from 'preact/hooks';
import { isDesktopHost, openUrl } from '../platform/bridge';
import { Link } from './router';

const { maker_name: makerName, helpline } = __QV_BUILD_CONFIG__;

export function telUrl(number: string): string {
  return `tel:${number}`;
}

export function Footer() {
  // Detected after mounting, so the first paint always shows the ordinary link.
  const [desktop, setDesktop] = useState(false);
  useEffect(() => setDesktop(isDesktopHost()), []);
  return (
    <footer class="qv-footer">
      Built by <Link href="/contact/">{makerName}</Link>, Helpline:{' '}
      {desktop ? (
        <button type="button" class="qv-footer__helpline" onClick={() => openUrl(telUrl(helpline))}>
          {helpline}
        </button>
      ) : (
        <a href={telUrl(helpline)} class="qv-footer__helpline">{helpline}</a>
      )}
    </footer>
  );
}
