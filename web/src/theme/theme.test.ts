import { act, renderHook } from "@testing-library/react";
import { storageKeys } from "../settings/storage";
import { useSettingsStore } from "../settings/useSettingsStore";
import { installDarkModeQuery } from "../test/matchMedia";
import { applyTheme, oppositeTheme, resolveThemeMode, watchSystemTheme } from "./theme";
import { useTheme } from "./useTheme";

const root = document.documentElement;

describe("theme routines", () => {
  it.each([
    ["system", true, "dark"],
    ["system", false, "light"],
    ["light", true, "light"],
    ["dark", false, "dark"],
  ])("resolveThemeMode(%s, dark=%s) = %s", (mode, dark, expected) => {
    expect(resolveThemeMode(mode, dark)).toBe(expected);
  });

  it.each([
    ["dark", "light"],
    ["light", "dark"],
    ["system", "dark"],
  ])("oppositeTheme(%s) = %s", (mode, expected) => {
    expect(oppositeTheme(mode)).toBe(expected);
  });

  it("without a media-query facility, system mode is light and nothing is watched", () => {
    expect(applyTheme("system", "forest")).toBe("light");
    expect(root.getAttribute("data-theme")).toBe("light");
    expect(root.getAttribute("data-palette")).toBe("forest");
    expect(root.style.getPropertyValue("color-scheme")).toBe("light");
    const stop = watchSystemTheme(() => "system", () => "ember");
    stop();
  });

  it("follows the system's dark mode only while the stored mode is system", () => {
    const system = installDarkModeQuery(false);
    let mode = "system";
    const stop = watchSystemTheme(() => mode, () => "mono");
    system.setDark(true);
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.getAttribute("data-palette")).toBe("mono");
    mode = "light";
    applyTheme("light", "mono");
    system.setDark(false);
    system.setDark(true);
    expect(root.getAttribute("data-theme")).toBe("light");
    stop();
    expect(system.listenerCount()).toBe(0);
    system.uninstall();
  });
});

describe("useTheme in a plain browser", () => {
  it("from system mode with a dark OS, the toggle stores light", () => {
    const system = installDarkModeQuery(true);
    applyTheme("system", "ember");
    const { result } = renderHook(() => {
      const store = useSettingsStore();
      return { store, theme: useTheme(store.settings.theme, store.settings.colorTheme, store.updateSettings) };
    });
    expect(result.current.theme.effectiveTheme).toBe("dark");
    act(() => result.current.theme.setThemeSetting(oppositeTheme(result.current.theme.effectiveTheme)));
    expect(result.current.store.settings.theme).toBe("light");
    expect(JSON.parse(localStorage.getItem(storageKeys.settings) ?? "{}").theme).toBe("light");
    expect(root.getAttribute("data-theme")).toBe("light");
    act(() => result.current.theme.setColorTheme("sunset"));
    expect(root.getAttribute("data-palette")).toBe("sunset");
    system.uninstall();
  });
});
