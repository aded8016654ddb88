import { currentWindow, invoke, listen, type UnlistenFn } from "./bridge";

let nextChannelId = 1;

/**
 * A one-way message stream from a framework command back to this page. It travels as
 * {"channel": id}; the back end delivers each message as the event "channel:<id>"
 * addressed to this window.
 */
export class Channel<T = unknown> {
  readonly id = nextChannelId++;
  onmessage: (message: T) => void = () => {};
  private unlisten: Promise<UnlistenFn> | undefined;

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    this.unlisten = listen<T>(`channel:${this.id}`, (e) => this.onmessage(e.payload), { target: currentWindow.label });
  }

  close(): void {
    void this.unlisten?.then((off) => off()).catch(() => {});
    this.unlisten = undefined;
  }

  toJSON(): { channel: number } {
    return { channel: this.id };
  }
}

/** A framework-held object (an update, downloaded bytes) addressed by its resource id. */
export class Resource {
  constructor(readonly rid: number) {}

  async close(): Promise<void> {
    await invoke("plugin:resources|close", { rid: this.rid });
  }
}
