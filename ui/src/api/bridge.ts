// The desktop program's command bridge: the page posts {cmd, args} to the shell's script message handler and gets a
// promise of the command's JSON answer (or a rejection carrying the error text).

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };
export type CommandArgs = Record<string, unknown>;

interface BridgeHandler {
  postMessage(message: { cmd: string; args: CommandArgs }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { korvane?: BridgeHandler } };
  }
}

export const LAN_API_PORT = 1422;
export const APP_VERSION = "0.1.0";
export const DESKTOP_RUNTIME_REQUIRED = "This feature requires the desktop app runtime.";

function bridgeHandler(): BridgeHandler | undefined {
  if (typeof window === "undefined") return undefined;
  return window.webkit?.messageHandlers?.korvane;
}

/** True when the page runs inside the desktop program (its bridge object is present); computed once. */
export const isDesktopRuntime: boolean = bridgeHandler() !== undefined;

/** Drops the keys whose value is undefined: the back end then applies its own default. Null stays null. */
export function compactArgs(args: CommandArgs): CommandArgs {
  const out: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) out[key] = value;
  }
  return out;
}

/** Hands a call to the shell's bridge unchanged; outside the shell it fails with the platform's own error. */
export function invokeBridge<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  try {
    // Outside the shell this dereference throws the platform's TypeError, as the bridge call itself would.
    const handler = window.webkit!.messageHandlers!.korvane!;
    // The shell rejects with an Error carrying the back end's text; screens receive that text itself.
    return handler.postMessage({ cmd, args: compactArgs(args) }).then(
      (value) => value as T,
      (failure: unknown) => {
        throw failure instanceof Error ? failure.message : failure;
      },
    );
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Calls a back-end command; outside the desktop program it fails at once and sends nothing. */
export function callCommand<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  if (!isDesktopRuntime) return Promise.reject(new Error(DESKTOP_RUNTIME_REQUIRED));
  return invokeBridge<T>(cmd, args);
}

/** The program's version text, from the shell's built-in version command. */
export function getAppVersion(): Promise<string> {
  return invokeBridge<string>("plugin:app|version", {});
}

/** The text a screen shows for a failed call: a back-end error text as it came, an Error as "Error: message". */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  return String(error);
}
