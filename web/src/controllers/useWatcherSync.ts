import { useEffect } from "react";
import { inDesktopShell, invoke } from "../bridge";
import type { AppSettings } from "../settings/types";
import { watcherIgnoredNames } from "./ignoredApps";

/** Keeps the back end's selection watcher, inline shortcut and clipboard clearing in step with the settings. */
export function useWatcherSync(settings: AppSettings): void {
  const { inlineAutoShow, inlineShortcutEnabled, minCopiedTextLength, ignoredApps, clipboardClearSeconds } = settings;

  useEffect(() => {
    if (!inDesktopShell) return;
    void (async () => {
      await invoke("update_watcher_config", {
        inlineModeEnabled: true,
        inlineAutoShow,
        minTextLength: minCopiedTextLength,
        ignoredApps: watcherIgnoredNames(ignoredApps),
      }).catch(() => {});
      await invoke("set_inline_shortcut_enabled", { enabled: inlineShortcutEnabled }).catch(() => {});
    })();
  }, [inlineAutoShow, inlineShortcutEnabled, minCopiedTextLength, ignoredApps]);

  useEffect(() => {
    if (!inDesktopShell) return;
    invoke("set_clipboard_clear_secs", { secs: clipboardClearSeconds }).catch(() => {});
  }, [clipboardClearSeconds]);
}
