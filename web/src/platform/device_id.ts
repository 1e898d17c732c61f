// The device binding at start-up: the desktop host's identifier replaces the cached one;
// elsewhere the cached identifier stays, or a new random one is made and cached. The
// identifier selects the passphrase records are encrypted under, so the shell awaits this
// before any page reads records.
import { callCore } from './core';
import { isDesktopHost } from './bridge';
import { hostErrorText, invokeHost } from './hostCommands';

export async function obtainDeviceIdentifier(): Promise<string> {
  let hostIdentifier: string | null = null;
  if (isDesktopHost()) {
    try {
      const answer = await invokeHost('get_machine_id');
      if (typeof answer === 'string' && answer !== '') hostIdentifier = answer;
    } catch (error) {
      console.warn('[storage] get_machine_id failed:', hostErrorText(error));
    }
  }
  return callCore<string>('adoptDeviceIdentifier', hostIdentifier ? { hostIdentifier } : {});
}
