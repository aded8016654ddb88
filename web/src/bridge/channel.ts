import { currentWindow, invoke, listen, type UnlistenFn } from "./bridge";

let nextChannelId = 1;

/**
 * A one-way message stream from a framework command back to this page. It travels as
 * {"channel": id}; the back end delivers each message as the event "channel:<id>"
 * addressed to this window. Open it before the command that feeds it, so nothing is missed.
 */
export class Channel<T = unknown> {
  readonly id = nextChannelId++;
  onmessage: (message: T) => void = () => {};
  private unlisten: UnlistenFn | undefined;

  static async open<T>(onmessage?: (message: T) => void): Promise<Channel<T>> {
    const channel = new Channel<T>();
    if (onmessage) channel.onmessage = onmessage;
    channel.unlisten = await listen<T>(`channel:${channel.id}`, (e) => channel.onmessage(e.payload), {
      target: currentWindow.label,
    });
    return channel;
  }

  close(): void {
    this.unlisten?.();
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
