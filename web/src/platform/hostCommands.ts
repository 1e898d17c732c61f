// The eight commands the desktop host answers, with their argument names and result types.
// The host's dispatch table (host/src) mirrors this one; keep the two in step.
//
// Contract with the host: before any page script runs, the host defines
//   window.quovaneHost = { invoke(name, args): Promise<result> }
// where `args` is an object whose members are all texts. The promise resolves with the
// command's result (a text, null, or undefined for "no value") and rejects with the
// command's error text. In a plain browser or a mobile runtime `quovaneHost` is absent.

export interface HostCommands {
  save_db: { args: { data: string }; result: void };
  load_db: { args: Record<string, never>; result: string | null };
  get_machine_id: { args: Record<string, never>; result: string };
  get_data_path: { args: Record<string, never>; result: string };
  open_folder: { args: { path: string }; result: void };
  read_file: { args: { path: string }; result: string | null };
  write_file: { args: { path: string; content: string }; result: void };
  open_url: { args: { url: string }; result: void };
}

export type HostCommandName = keyof HostCommands;

/** Argument names of every command, in the order the host checks them. */
export const HOST_COMMANDS = {
  save_db: ['data'],
  load_db: [],
  get_machine_id: [],
  get_data_path: [],
  open_folder: ['path'],
  read_file: ['path'],
  write_file: ['path', 'content'],
  open_url: ['url'],
} as const satisfies { [N in HostCommandName]: readonly (keyof HostCommands[N]['args'])[] };

export interface HostCommandBridge {
  invoke(name: string, args: Record<string, string>): Promise<unknown>;
}

declare global {
  interface Window {
    quovaneHost?: HostCommandBridge;
  }
}

/** The host's command bridge, or undefined outside the desktop host. */
export function hostCommandBridge(): HostCommandBridge | undefined {
  const bridge = typeof window === 'undefined' ? undefined : window.quovaneHost;
  return bridge && typeof bridge.invoke === 'function' ? bridge : undefined;
}

/**
 * Sends one command to the host. Rejects with the host's error text (as an Error) when the
 * command fails or when there is no host.
 */
export async function invokeHost<N extends HostCommandName>(
  name: N,
  ...[args]: HostCommands[N]['args'] extends Record<string, never>
    ? [] | [HostCommands[N]['args']]
    : [HostCommands[N]['args']]
): Promise<HostCommands[N]['result']> {
  const bridge = hostCommandBridge();
  if (!bridge) throw new Error(`No desktop host to answer ${name}`);
  try {
    return (await bridge.invoke(name, (args ?? {}) as Record<string, string>)) as HostCommands[N]['result'];
  } catch (error) {
    throw new Error(hostErrorText(error));
  }
}

/** The text of a failed request, whatever shape the rejection took. */
export function hostErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}
