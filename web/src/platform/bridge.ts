// The one place that tells the desktop host, a mobile runtime and a plain browser apart, and
// turns the screens' machine-facing needs into host commands or the best substitute.
// Nothing here throws: every operation ends in a value, a result or an alert.
import { hostCommandBridge, hostErrorText, invokeHost } from './hostCommands';

/**
 * A mobile runtime that wraps the pages in a native application. It defines
 * `window.quovaneMobile` before the pages run.
 */
export interface MobileRuntime {
  isNativePlatform(): boolean;
  /** Loads the file-system facility; resolves to nothing when it is not installed. */
  loadFileSystem(): Promise<MobileFileSystem | null | undefined>;
}

export interface MobileFileSystem {
  /** Writes `text` as UTF-8 to the file `name` in the application's Documents folder. */
  writeDocumentsFile(name: string, text: string): Promise<void>;
}

declare global {
  interface Window {
    quovaneMobile?: MobileRuntime;
    /** The desktop host's direct writer: write_file's rules, from bytes in the page's memory. */
    quovaneHostFiles?: { writeJsonBytes(path: string, utf8: Uint8Array): void };
  }
}

export type FileWriteResult = { ok: true; resolvedPath: string } | { ok: false; reason: string };

export const MOBILE_FILE_SYSTEM_MISSING = 'The mobile file-system facility is not installed';

export function isDesktopHost(): boolean {
  return hostCommandBridge() !== undefined;
}

export function isMobileRuntime(): boolean {
  try {
    return window.quovaneMobile?.isNativePlatform() === true;
  } catch {
    return false;
  }
}

/** The host's data directory, or the empty text when there is no host or it fails. */
export async function getDataPath(): Promise<string> {
  if (!isDesktopHost()) return '';
  try {
    const path = await invokeHost('get_data_path');
    return typeof path === 'string' ? path : '';
  } catch {
    return '';
  }
}

export async function openFolder(path: string): Promise<void> {
  if (!isDesktopHost()) {
    window.alert(
      isMobileRuntime()
        ? "Folder navigation is desktop-only. On mobile, use the Backup tab's Backup Now button to save a file."
        : 'Folder open is only available in the desktop app.',
    );
    return;
  }
  if (path.trim() === '') {
    window.alert('Pick a folder path first.');
    return;
  }
  try {
    await invokeHost('open_folder', { path });
  } catch (error) {
    window.alert(`Failed to open folder: ${hostErrorText(error)}`);
  }
}

/** The text after the last "/" or "\" (the whole path when it has neither). */
export function lastPathSegment(path: string): string {
  return path.split(/[/\\]/).pop() ?? '';
}

/**
 * Writes UTF-8 bytes (a view into the core's memory, read before anything else runs) as a
 * file. Inside the desktop host the web process writes them where they are, under write_file's
 * rules: a backup of tens of megabytes would otherwise cross the command channel as text, which
 * takes seconds. Elsewhere it is writeTextFile.
 */
export async function writeUtf8File(path: string, utf8: Uint8Array): Promise<FileWriteResult> {
  const files = isDesktopHost() ? window.quovaneHostFiles : undefined;
  if (!files) return writeTextFile(path, new TextDecoder().decode(utf8));
  try {
    files.writeJsonBytes(path, utf8);
    return { ok: true, resolvedPath: path };
  } catch (error) {
    return { ok: false, reason: hostErrorText(error) };
  }
}

export async function writeTextFile(path: string, text: string): Promise<FileWriteResult> {
  if (isDesktopHost()) {
    try {
      await invokeHost('write_file', { path, content: text });
      return { ok: true, resolvedPath: path };
    } catch (error) {
      return { ok: false, reason: hostErrorText(error) };
    }
  }
  if (isMobileRuntime()) return writeMobileDocument(path, text);
  return offerDownload(lastPathSegment(path) || 'backup.json', text);
}

async function writeMobileDocument(path: string, text: string): Promise<FileWriteResult> {
  try {
    const fileSystem = await window.quovaneMobile!.loadFileSystem();
    if (!fileSystem) return { ok: false, reason: MOBILE_FILE_SYSTEM_MISSING };
    const name = lastPathSegment(path);
    await fileSystem.writeDocumentsFile(name, text);
    return { ok: true, resolvedPath: `Documents/${name}` };
  } catch (error) {
    return { ok: false, reason: hostErrorText(error) };
  }
}

function offerDownload(name: string, text: string): FileWriteResult {
  try {
    const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download has taken its own reference by now; the next task may let ours go.
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return { ok: true, resolvedPath: 'Downloaded' };
  } catch (error) {
    return { ok: false, reason: hostErrorText(error) };
  }
}

/** Opens a URL: through the host (tel: links) on the desktop, else by navigating this page. */
export async function openUrl(url: string): Promise<void> {
  if (isDesktopHost()) {
    try {
      await invokeHost('open_url', { url });
    } catch (error) {
      console.warn('[platform] openUrl failed:', error);
    }
    return;
  }
  window.location.href = url;
}
