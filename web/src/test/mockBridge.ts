import type { BridgeEvent, EventHandler, UnlistenFn } from "../bridge";

type Handler = (args: Record<string, unknown>) => unknown;

interface Listener {
  event: string;
  handler: EventHandler;
  target?: string;
  once: boolean;
}

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

/**
 * A stand-in for the desktop framework's internals. Commands answer only when a test told
 * the mock how; any other command rejects, as the back end would for an unknown name.
 */
export class MockBridge {
  label = "main";
  calls: Call[] = [];
  emitted: { event: string; payload: unknown; target?: string }[] = [];
  /** Called as each event is emitted, before delivery. */
  onEmit: ((event: string, payload: unknown) => void) | undefined;
  /** When set, every emit rejects with this text. */
  emitError: string | undefined;
  private handlers = new Map<string, Handler>();
  private listeners: Listener[] = [];
  private nextId = 1;

  reset(): void {
    this.calls = [];
    this.emitted = [];
    this.handlers.clear();
    this.listeners = [];
    this.onEmit = undefined;
    this.emitError = undefined;
  }

  /** Answers `cmd` with the handler's value (or the value itself); a rejected promise rejects. */
  handle(cmd: string, handler: Handler): this;
  handle(cmd: string, value: unknown): this;
  handle(cmd: string, handler: unknown): this {
    this.handlers.set(cmd, typeof handler === "function" ? (handler as Handler) : () => handler);
    return this;
  }

  /** Rejects `cmd` with the back end's error string. */
  fail(cmd: string, error: string): this {
    this.handlers.set(cmd, () => Promise.reject(error));
    return this;
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  listenerCount(event?: string): number {
    return this.listeners.filter((l) => event === undefined || l.event === event).length;
  }

  /** Delivers an event as the back end would, to listeners without a target or with this label. */
  deliver(event: string, payload?: unknown, target?: string): void {
    const id = this.nextId++;
    for (const listener of [...this.listeners]) {
      if (listener.event !== event) continue;
      if (listener.target !== undefined && target !== undefined && listener.target !== target) continue;
      if (listener.once) this.listeners = this.listeners.filter((l) => l !== listener);
      listener.handler({ event, id, payload } as BridgeEvent);
    }
  }

  internals() {
    const add = (once: boolean) => (event: string, handler: EventHandler, options?: { target?: string }) => {
      const listener: Listener = { event, handler, target: options?.target, once };
      this.listeners.push(listener);
      const off: UnlistenFn = () => {
        this.listeners = this.listeners.filter((l) => l !== listener);
      };
      return Promise.resolve(off);
    };
    return Object.freeze({
      invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
        this.calls.push({ cmd, args });
        const handler = this.handlers.get(cmd);
        if (!handler) return Promise.reject(`mock bridge: unexpected command ${cmd}`);
        const value = await handler(args);
        return value === undefined ? null : value;
      },
      listen: add(false),
      once: add(true),
      emit: async (event: string, payload?: unknown) => {
        if (this.emitError !== undefined) return Promise.reject(this.emitError);
        this.onEmit?.(event, payload);
        this.emitted.push({ event, payload });
        this.deliver(event, payload);
      },
      emitTo: async (label: string, event: string, payload?: unknown) => {
        if (this.emitError !== undefined) return Promise.reject(this.emitError);
        this.onEmit?.(event, payload);
        this.emitted.push({ event, payload, target: label });
        this.deliver(event, payload, label);
      },
      currentWindow: Object.freeze({ label: this.label }),
    });
  }
}

export const mockBridge = new MockBridge();
