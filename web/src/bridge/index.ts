export { inDesktopShell, invoke, listen, once, emit, emitTo, currentWindow, errorText } from "./bridge";
export type { BridgeEvent, EventHandler, UnlistenFn } from "./bridge";
export { Channel, Resource } from "./channel";
