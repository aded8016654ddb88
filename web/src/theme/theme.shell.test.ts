import { act, renderHook } from "@testing-library/react";
import { loadSettings } from "../settings/settings";
import { useSettingsStore } from "../settings/useSettingsStore";
import { startThemeSync } from "../shell/themeSync";
import { mockBridge } from "../test/mockBridge";
import { useTheme } from "./useTheme";

const root = document.documentElement;

function renderTheme() {
  return renderHook(() => {
    const store = useSettingsStore();
    return { store, theme: useTheme(store.settings.theme, store.settings.colorTheme, store.updateSettings) };
  });
}

describe("theme across windows", () => {
  it("stores the change before theme-changed goes out, so receivers read the new mode", () => {
    const seenAtEmit: string[] = [];
    startThemeSync();
    // what another window reads from storage the moment the event goes out
    mockBridge.onEmit = (event) => {
      if (event === "theme-changed") seenAtEmit.push(loadSettings().theme);
    };
    const { result } = renderTheme();
    act(() => result.current.theme.setThemeSetting("dark"));
    expect(seenAtEmit).toEqual(["dark"]);
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(mockBridge.emitted).toContainEqual({ event: "theme-changed", payload: { colorTheme: "ember" } });
  });

  it("a colour theme choice reaches every window; empty payloads change nothing", () => {
    startThemeSync();
    const { result } = renderTheme();
    act(() => result.current.theme.setColorTheme("forest"));
    expect(root.getAttribute("data-palette")).toBe("forest");
    expect(mockBridge.emitted).toContainEqual({ event: "theme-changed", payload: { colorTheme: "forest" } });

    mockBridge.deliver("theme-changed", { colorTheme: "midnight" });
    expect(root.getAttribute("data-palette")).toBe("midnight");
    for (const payload of [{ colorTheme: "" }, {}, null, { colorTheme: 7 }]) mockBridge.deliver("theme-changed", payload);
    expect(root.getAttribute("data-palette")).toBe("midnight");
  });

  it("a failed emit is ignored: the window keeps its new theme", async () => {
    mockBridge.emitError = "event bus closed";
    const { result } = renderTheme();
    await act(async () => result.current.theme.setThemeSetting("dark"));
    expect(result.current.store.settings.theme).toBe("dark");
    expect(root.getAttribute("data-theme")).toBe("dark");
  });
});
