export type EffectiveTheme = "light" | "dark";

const darkQuery = "(prefers-color-scheme: dark)";

function mediaQuery(): MediaQueryList | undefined {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(darkQuery)
    : undefined;
}

export function resolveThemeMode(mode: string, systemIsDark: boolean): string {
  if (mode === "system") return systemIsDark ? "dark" : "light";
  return mode;
}

export function oppositeTheme(mode: string): EffectiveTheme {
  return mode === "dark" ? "light" : "dark";
}

/** Sets the mode and colour theme on the document element; returns the effective mode. */
export function applyTheme(mode: string, colorTheme: string): string {
  const systemIsDark = mediaQuery()?.matches ?? false;
  const effective = resolveThemeMode(mode, systemIsDark);
  const root = document.documentElement;
  root.setAttribute("data-theme", effective);
  root.setAttribute("data-palette", colorTheme);
  root.style.setProperty("color-scheme", effective);
  return effective;
}

/** Calls back on every change of the system's dark-mode preference; returns the unsubscribe. */
export function onSystemThemeChange(callback: () => void): () => void {
  const query = mediaQuery();
  if (!query) return () => {};
  query.addEventListener("change", callback);
  return () => query.removeEventListener("change", callback);
}

/** Follows the system's dark-mode preference while the stored mode is "system". */
export function watchSystemTheme(readMode: () => string, readColorTheme: () => string): () => void {
  return onSystemThemeChange(() => {
    if (readMode() === "system") applyTheme("system", readColorTheme());
  });
}
