import { useCallback, useEffect, useRef, useState } from "react";
import { emit, inDesktopShell } from "../bridge";
import type { AppSettings } from "../settings/types";
import { applyTheme, onSystemThemeChange, type EffectiveTheme } from "./theme";

function currentEffective(): EffectiveTheme {
  return document.documentElement.getAttribute("data-theme") === "dark" ? "dark" : "light";
}

function asEffective(mode: string): EffectiveTheme {
  return mode === "dark" ? "dark" : "light";
}

function announce(colorTheme: string): void {
  if (!inDesktopShell) return;
  emit("theme-changed", { colorTheme }).catch(() => {});
}

/** The main window's theme control. updateSettings must store before returning. */
export function useTheme(theme: string, colorTheme: string, updateSettings: (patch: Partial<AppSettings>) => void) {
  const [effectiveTheme, setEffectiveTheme] = useState<EffectiveTheme>(currentEffective);
  const latest = useRef({ theme, colorTheme });
  latest.current = { theme, colorTheme };

  useEffect(() => {
    if (theme !== "system") return undefined;
    return onSystemThemeChange(() => setEffectiveTheme(asEffective(applyTheme("system", latest.current.colorTheme))));
  }, [theme]);

  const setThemeSetting = useCallback(
    (mode: string) => {
      updateSettings({ theme: mode });
      setEffectiveTheme(asEffective(applyTheme(mode, latest.current.colorTheme)));
      announce(latest.current.colorTheme);
    },
    [updateSettings],
  );

  const setColorTheme = useCallback(
    (id: string) => {
      updateSettings({ colorTheme: id });
      applyTheme(latest.current.theme, id);
      announce(id);
    },
    [updateSettings],
  );

  return { effectiveTheme, setThemeSetting, setColorTheme };
}
