import { inDesktopShell, invoke } from "../bridge";

/** Opens an address in the default browser; falls back to the page's own window opening. */
export async function openExternalUrl(address: string): Promise<void> {
  if (inDesktopShell) {
    try {
      await invoke("open_url", { url: address });
      return;
    } catch (error) {
      console.error("open_url failed:", error);
    }
  }
  window.open(address, "_blank", "noopener,noreferrer");
}

export async function quitApplication(): Promise<void> {
  if (!inDesktopShell) return;
  try {
    await invoke("quit_app");
  } catch (error) {
    console.error("quit_app failed:", error);
  }
}
