// The display name in the application header: the stored application settings' header_title,
// or the default name when it is empty or the settings cannot be read.
import { callCore, core } from '../platform/core';

export const DEFAULT_HEADER_TITLE = __QV_BUILD_CONFIG__.product_name;

const SETTINGS_OPERATION = 'getAppSettings';

export function readHeaderTitle(): string {
  try {
    // The POS settings reader is registered by the POS room; until it is, the default shows.
    const names = JSON.parse(core().operationNames()) as string[];
    if (!names.includes(SETTINGS_OPERATION)) return DEFAULT_HEADER_TITLE;
    const settings = callCore<{ header_title?: unknown }>(SETTINGS_OPERATION);
    const title = typeof settings?.header_title === 'string' ? settings.header_title : '';
    return title || DEFAULT_HEADER_TITLE;
  } catch {
    return DEFAULT_HEADER_TITLE;
  }
}
