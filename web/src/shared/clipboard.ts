import { inDesktopShell, invoke } from "../bridge";

/** Writes through the page's own clipboard interface; rejects when it is missing or refuses. */
export async function writeWebClipboard(text: string): Promise<void> {
  if (!navigator.clipboard?.writeText) throw new Error("clipboard unavailable");
  await navigator.clipboard.writeText(text);
}

/** Copies through the back end, falling back to the web clipboard; never fails. */
export async function copyTextWithFallback(text: string): Promise<void> {
  if (inDesktopShell) {
    try {
      await invoke("write_clipboard", { text });
      return;
    } catch {
      // fall through to the page's clipboard
    }
  }
  await writeWebClipboard(text).catch(() => {});
}
