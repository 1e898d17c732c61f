import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { obtainDeviceIdentifier } from './startup';
import { StartupWait } from './StartupWait';

/**
 * Shows the page only once the device identifier is known, so every record the page reads is
 * read under the device passphrase. A failure still opens the gate.
 */
export function DeviceBinding({ children }: { children: ComponentChildren }) {
  const [bound, setBound] = useState(false);
  useEffect(() => {
    let mounted = true;
    Promise.resolve()
      .then(obtainDeviceIdentifier)
      .catch((error) => console.warn('[platform] device identifier:', error))
      .finally(() => mounted && setBound(true));
    return () => {
      mounted = false;
    };
  }, []);
  return bound ? <>{children}</> : <StartupWait />;
}
