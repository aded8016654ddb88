/** A controllable "(prefers-color-scheme: dark)" for jsdom, which has no media queries. */
export function installDarkModeQuery(initiallyDark: boolean) {
  let dark = initiallyDark;
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    media: "(prefers-color-scheme: dark)",
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  Object.defineProperty(window, "matchMedia", { value: () => query, configurable: true, writable: true });
  return {
    setDark(value: boolean) {
      dark = value;
      for (const listener of [...listeners]) listener();
    },
    listenerCount: () => listeners.size,
    uninstall() {
      delete (window as { matchMedia?: unknown }).matchMedia;
    },
  };
}
