/** Keys that never complete a combination on their own. */
export const modifierKeys: readonly string[] = ["Control", "Shift", "Alt", "Meta", "OS", "Hyper", "Super"];

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The accelerator text of a key press ("Ctrl+Shift+K"), or undefined for a bare modifier. */
export function comboFromKeyEvent(event: KeyPress): string | undefined {
  if (modifierKeys.includes(event.key)) return undefined;
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.metaKey) parts.push("Meta");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  if (event.key === " ") parts.push("Space");
  else if ([...event.key].length === 1) parts.push(event.key.toUpperCase());
  else parts.push(event.key);
  return parts.join("+");
}

/** Accelerator text as shown: macOS names Alt and Meta its own way; elsewhere it is unchanged. */
export function displayCombo(text: string, macOS = false): string {
  if (!macOS || text === "") return text;
  return text
    .split("+")
    .map((part) => (part === "Alt" ? "Option" : part === "Meta" ? "Cmd" : part))
    .join("+");
}
