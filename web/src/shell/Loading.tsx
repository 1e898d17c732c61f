import { useEffect, useState } from 'preact/hooks';

/** A centred spinner, optionally with a line of text under it. */
export function Spinner({ text }: { text?: string }) {
  return (
    <div class="qv-centre" role="status" aria-live="polite">
      <div class="qv-spinner" aria-hidden="true" />
      {text ? <p>{text}</p> : <span class="qv-visually-hidden">Loading</span>}
    </div>
  );
}

/** Shows its content only after `delayMs`, so quick waits never flash a spinner. */
export function AfterDelay({ delayMs, children }: { delayMs: number; children: preact.ComponentChildren }) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), delayMs);
    return () => clearTimeout(timer);
  }, [delayMs]);
  return shown ? <div class="qv-fade-in" style={{ height: '100%' }}>{children}</div> : null;
}
