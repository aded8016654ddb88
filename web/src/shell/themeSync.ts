import { inDesktopShell, listen } from "../bridge";
import { loadSettings } from "../settings/settings";
import { applyTheme, watchSystemTheme } from "../theme/theme";

/**
 * Applies the stored theme now, follows the system's dark mode, and in the desktop shell
 * takes colour-theme changes from the main window. Runs once per page, before rendering.
 */
export function startThemeSync(): void {
  const settings = loadSettings();
  applyTheme(settings.theme, settings.colorTheme);
  watchSystemTheme(
    () => loadSettings().theme,
    () => loadSettings().colorTheme,
  );
  if (!inDesktopShell) return;
  listen<{ colorTheme?: unknown }>("theme-changed", (event) => {
    const colorTheme = event.payload?.colorTheme;
    if (typeof colorTheme === "string" && colorTheme !== "") applyTheme(loadSettings().theme, colorTheme);
  }).catch(() => {});
}
