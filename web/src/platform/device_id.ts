// The device binding at start-up: the desktop host's identifier replaces the cached one;
// elsewhere the cached identifier stays, or a new random one is made and cached. The
// identifier selects the passphrase records are encrypted under, so the shell awaits this
// before any page reads records.
import { callCore } from './core';
import { isDesktopHost } from './bridge';
import { hostErrorText, invokeHost } from './hostCommands';

let early: Promise<string | null> | null = null;

/** The desktop host's identifier, or null when there is none or it could not be had. */
async function hostIdentifier(): Promise<string | null> {
  if (!isDesktopHost()) return null;
  try {
    const answer = await invokeHost('get_machine_id');
    return typeof answer === 'string' && answer !== '' ? answer : null;
  } catch (error) {
    console.warn('[storage] get_machine_id failed:', hostErrorText(error));
    return null;
  }
}

/**
 * Asks the host for its identifier at once, so the answer is there when the binding needs it:
 * the round trip then runs while the core loads instead of after it.
 */
export function askHostIdentifierEarly(): void {
  early ??= hostIdentifier();
}

export async function obtainDeviceIdentifier(): Promise<string> {
  const asked = early ?? hostIdentifier();
  early = null;  // a later binding asks again
  const identifier = await asked;
  return callCore<string>('adoptDeviceIdentifier', identifier ? { hostIdentifier: identifier } : {});
}
