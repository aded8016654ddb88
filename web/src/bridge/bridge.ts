// The one place that touches the desktop framework's injected internals object.
// Every other module imports invoke/listen/emit from here.

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;
export type EventHandler<T = unknown> = (event: BridgeEvent<T>) => void;

interface ListenOptions {
  target?: string;
}

interface Internals {
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, handler: EventHandler, options?: ListenOptions): Promise<UnlistenFn>;
  once(event: string, handler: EventHandler, options?: ListenOptions): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
  currentWindow: { label: string };
}

declare global {
  interface Window {
    __TAVIMORE_INTERNALS__?: Internals;
  }
}

const internals: Internals | undefined =
  typeof window !== "undefined" && window.__TAVIMORE_INTERNALS__ ? window.__TAVIMORE_INTERNALS__ : undefined;

/** True when the page runs inside the desktop shell; fixed for the page's life. */
export const inDesktopShell: boolean = internals !== undefined;

const OUTSIDE_SHELL = "not running in the desktop shell";

function outsideShell(what: string): Error {
  // Callers are meant to test inDesktopShell first; reaching this is a bug worth seeing.
  console.error("[bridge] used outside the desktop shell:", what);
  return new Error(OUTSIDE_SHELL);
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!internals) return Promise.reject(outsideShell(cmd));
  return internals.invoke(cmd, args) as Promise<T>;
}

export function listen<T = unknown>(event: string, handler: EventHandler<T>, options?: ListenOptions): Promise<UnlistenFn> {
  if (!internals) return Promise.reject(outsideShell(event));
  return internals.listen(event, handler as EventHandler, options);
}

export function once<T = unknown>(event: string, handler: EventHandler<T>, options?: ListenOptions): Promise<UnlistenFn> {
  if (!internals) return Promise.reject(outsideShell(event));
  return internals.once(event, handler as EventHandler, options);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  if (!internals) return Promise.reject(outsideShell(event));
  return internals.emit(event, payload);
}

export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  if (!internals) return Promise.reject(outsideShell(event));
  return internals.emitTo(label, event, payload);
}

/** The window this page runs in. Focus changes come from the page's own focus/blur. */
export const currentWindow = {
  label: internals?.currentWindow.label ?? "main",
  onFocusChanged(handler: (focused: boolean) => void): UnlistenFn {
    const onFocus = () => handler(true);
    const onBlur = () => handler(false);
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
    };
  },
};

/** Turns a rejected invoke into display text: an error's message, else the value as text. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    return String(error);
  } catch {
    return "unknown error";
  }
}
