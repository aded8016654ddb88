import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import { useSettingsStore } from "../settings/useSettingsStore";
import { useSettingsController } from "./useSettingsController";
import { useWatcherSync } from "./useWatcherSync";

function renderController() {
  return renderHook(() => {
    const store = useSettingsStore();
    const [status, setStatus] = useState("");
    const controller = useSettingsController({ ...store, setStatus });
    useWatcherSync(store.settings);
    return { store, status, controller };
  });
}

describe("settings controller in a plain browser", () => {
  it.each([
    ["toggleLaunchAtLogin", "Launch at login runs in the installed app."],
    ["browseForIgnoredApp", "Browsing for an app works in the installed app."],
    ["openCaptureOverlay", "Screen capture runs in the installed app."],
  ] as const)("%s says it runs in the installed app", async (operation, status) => {
    const { result } = renderController();
    await act(async () => result.current.controller[operation]());
    expect(result.current.status).toBe(status);
  });

  it("changes a shortcut without a command and lists no applications", async () => {
    const { result } = renderController();
    await act(async () => result.current.controller.applyCaptureShortcutChange("Ctrl+Shift+S"));
    expect(result.current.store.settings.captureShortcut).toBe("Ctrl+Shift+S");
    expect(result.current.status).toBe("Shortcut set to Ctrl+Shift+S.");
    await act(async () => result.current.controller.addIgnoredApp());
    expect(result.current.controller.runningApps).toEqual([]);
    expect(result.current.status).toBe("No installed apps found.");
  });
});
