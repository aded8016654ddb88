import { act, renderHook, waitFor } from "@testing-library/react";
import { useState } from "react";
import { defaultSettings, loadSettings } from "../settings/settings";
import { storageKeys } from "../settings/storage";
import { useSettingsStore } from "../settings/useSettingsStore";
import { mockBridge } from "../test/mockBridge";
import { useSettingsController } from "./useSettingsController";
import { useWatcherSync } from "./useWatcherSync";

function backEnd(autostart = true) {
  const state = { autostart };
  mockBridge
    .handle("set_global_shortcuts", (a) => `Shortcuts registered (panel: ${a.popup}, inline: ${a.inline}, capture: ${a.capture}, voice: ${a.voice}).`)
    .handle("plugin:autostart|is_enabled", () => state.autostart)
    .handle("plugin:autostart|enable", () => void (state.autostart = true))
    .handle("plugin:autostart|disable", () => void (state.autostart = false))
    .handle("extract_app_icon", "iVBORw0KGgo=")
    .handle("update_watcher_config", null)
    .handle("set_inline_shortcut_enabled", null)
    .handle("set_clipboard_clear_secs", null);
  return state;
}

/** Lets the start-up calls, which answer asynchronously, finish inside act. */
async function settle() {
  await act(async () => {
    await Promise.resolve();
  });
}

function renderController(options: { onApiKeyMigrated?: () => void } = {}) {
  return renderHook(() => {
    const store = useSettingsStore();
    const [status, setStatus] = useState("");
    const controller = useSettingsController({ ...store, setStatus, onApiKeyMigrated: options.onApiKeyMigrated });
    useWatcherSync(store.settings);
    return { store, status, controller };
  });
}

describe("settings controller start-up", () => {
  it("registers the four shortcuts and keeps the reply", async () => {
    backEnd();
    const { result } = renderController();
    await waitFor(() => expect(result.current.controller.shortcutStatus).toMatch(/^Shortcuts registered \(panel: Alt\+V/));
    expect(mockBridge.callsOf("set_global_shortcuts")[0]).toEqual({ popup: "Alt+V", inline: "Alt+Shift+V", capture: "Alt+Shift+S", voice: "Alt+Shift+R" });
  });

  it("moves an old stored key to the keyring once, and only then drops it from web storage", async () => {
    backEnd();
    localStorage.setItem(storageKeys.settings, JSON.stringify({ apiKey: "sk-old-key", theme: "dark" }));
    mockBridge.handle("set_api_key", null);
    const migrated = vi.fn();
    const { result } = renderController({ onApiKeyMigrated: migrated });
    await waitFor(() => expect(result.current.status).toBe("API key migrated to OS keyring."));
    expect(mockBridge.callsOf("set_api_key")).toEqual([{ provider: "openai", key: "sk-old-key" }]);
    expect(migrated).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(storageKeys.settings)).not.toContain("sk-old-key");
  });

  it("keeps an old stored key in web storage when the keyring refuses it", async () => {
    backEnd();
    localStorage.setItem(storageKeys.settings, JSON.stringify({ apiKey: "sk-old-key" }));
    mockBridge.fail("set_api_key", "keyring set error: locked");
    const { result } = renderController();
    await waitFor(() => expect(mockBridge.callsOf("set_api_key")).toHaveLength(1));
    await act(async () => result.current.store.updateSettings({ theme: "light" }));
    expect(localStorage.getItem(storageKeys.settings)).toContain("sk-old-key");
    expect(result.current.store.settings).not.toHaveProperty("apiKey");
    expect(result.current.status).toBe("");
  });

  it("on a first run switches start at login on", async () => {
    const os = backEnd(false);
    const { result } = renderController();
    await waitFor(() => expect(os.autostart).toBe(true));
    expect(result.current.store.settings.launchAtLogin).toBe(true);
  });

  it("on a later run follows the operating system", async () => {
    localStorage.setItem(storageKeys.settings, JSON.stringify({ launchAtLogin: true }));
    backEnd(false);
    const { result } = renderController();
    await waitFor(() => expect(result.current.store.settings.launchAtLogin).toBe(false));
    expect(mockBridge.callsOf("plugin:autostart|enable")).toEqual([]);
  });

  it("pushes the watcher configuration with executable names only", async () => {
    localStorage.setItem(
      storageKeys.settings,
      JSON.stringify({
        inlineAutoShow: false,
        inlineShortcutEnabled: true,
        ignoredApps: [
          { name: "KeePass", id: "keepass" },
          { name: "MyApp", id: "myapp", path: "C:\\Tools\\MyApp.EXE", skipInlineIcon: true },
        ],
      }),
    );
    backEnd();
    renderController();
    await waitFor(() => expect(mockBridge.callsOf("set_inline_shortcut_enabled")[0]).toEqual({ enabled: true }));
    expect(mockBridge.callsOf("update_watcher_config")[0]).toEqual({
      inlineModeEnabled: true,
      inlineAutoShow: false,
      minTextLength: 10,
      ignoredApps: ["myapp.exe"],
    });
    expect(mockBridge.callsOf("set_clipboard_clear_secs")).toEqual([{ secs: 0 }]);
    await waitFor(() => expect(loadSettings().ignoredApps.find((e) => e.id === "myapp")?.iconBase64).toBe("iVBORw0KGgo="));
  });
});

describe("settings controller operations", () => {
  it("applying the current shortcut sends nothing; a refused one keeps the old value", async () => {
    backEnd();
    const { result } = renderController();
    await waitFor(() => expect(mockBridge.callsOf("set_global_shortcuts")).toHaveLength(1));
    await act(async () => result.current.controller.applyGlobalShortcutChange("Alt+V"));
    expect(mockBridge.callsOf("set_global_shortcuts")).toHaveLength(1);

    mockBridge.fail("set_global_shortcuts", "Shortcuts must all be different.");
    await act(async () => result.current.controller.applyGlobalShortcutChange("Alt+Shift+S"));
    expect(result.current.store.settings.globalShortcut).toBe("Alt+V");
    expect(result.current.status).toBe("Couldn't register Alt+Shift+S — Shortcuts must all be different.");
    expect(result.current.controller.shortcutStatus).toBe(result.current.status);

    mockBridge.handle("set_global_shortcuts", "ok");
    await act(async () => result.current.controller.applyVoiceShortcutChange("Ctrl+Alt+R"));
    expect(mockBridge.callsOf("set_global_shortcuts").at(-1)).toEqual({ popup: "Alt+V", inline: "Alt+Shift+V", capture: "Alt+Shift+S", voice: "Ctrl+Alt+R" });
    expect(result.current.store.settings.voiceShortcut).toBe("Ctrl+Alt+R");
    expect(result.current.status).toBe("Shortcut set to Ctrl+Alt+R.");
  });

  it("resetting all shortcuts at their defaults only resets the action shortcuts", async () => {
    backEnd();
    const { result } = renderController();
    await waitFor(() => expect(mockBridge.callsOf("set_global_shortcuts")).toHaveLength(1));
    act(() => result.current.controller.updateShortcut("expand", ""));
    expect(result.current.store.settings.actionShortcuts).not.toHaveProperty("expand");
    await act(async () => result.current.controller.resetAllShortcuts());
    expect(result.current.store.settings.actionShortcuts.expand).toBe("Ctrl+2");
    expect(mockBridge.callsOf("set_global_shortcuts")).toHaveLength(1);
    expect(result.current.controller.shortcutStatus).toBe("All shortcuts reset to defaults.");
  });

  it.each([
    ["autoCheckUpdates", "Automatically check for updates disabled."],
    ["historyEnabled", "History disabled."],
    ["playCompletionSounds", "Completion sounds enabled."],
  ] as const)("toggling %s reports %s", async (setting, status) => {
    backEnd();
    const { result } = renderController();
    await settle();
    act(() => result.current.controller.toggle(setting));
    expect(result.current.status).toBe(status);
    expect(result.current.store.settings[setting]).toBe(!defaultSettings[setting]);
  });

  it("browsing adds the executable with its icon, replacing a same-path entry", async () => {
    backEnd();
    mockBridge.handle("get_platform", "windows").handle("plugin:dialog|open", "C:\\Tools\\MyApp.EXE");
    const { result } = renderController();
    await act(async () => result.current.controller.browseForIgnoredApp());
    expect(mockBridge.callsOf("plugin:dialog|open")[0]).toEqual({
      options: { multiple: false, directory: false, filters: [{ name: "Applications", extensions: ["exe"] }] },
    });
    await waitFor(() => expect(result.current.store.settings.ignoredApps.find((e) => e.id === "myapp")?.iconBase64).toBe("iVBORw0KGgo="));
    expect(result.current.status).toBe("Ignored app added: MyApp");
    mockBridge.handle("plugin:dialog|open", null);
    await act(async () => result.current.controller.browseForIgnoredApp());
    expect(result.current.store.settings.ignoredApps.filter((e) => e.id === "myapp")).toHaveLength(1);
  });

  it("browsing on Linux offers programs and desktop entries and names the program as detection does", async () => {
    backEnd();
    mockBridge
      .handle("get_platform", "linux")
      .handle("plugin:dialog|open", "/usr/share/applications/org.xfce.mousepad.desktop")
      .handle("app_from_path", { name: "mousepad", id: "mousepad", path: "/usr/bin/mousepad" });
    const { result } = renderController();
    await act(async () => result.current.controller.browseForIgnoredApp());
    expect(mockBridge.callsOf("plugin:dialog|open")[0]).toEqual({
      options: {
        multiple: false,
        directory: false,
        filters: [
          {
            name: "Applications",
            extensions: ["desktop"],
            mimeTypes: ["application/x-executable", "application/x-shellscript", "application/x-desktop"],
          },
        ],
      },
    });
    expect(mockBridge.callsOf("app_from_path")).toEqual([{ path: "/usr/share/applications/org.xfce.mousepad.desktop" }]);
    expect(result.current.store.settings.ignoredApps.find((e) => e.id === "mousepad")).toMatchObject({
      name: "mousepad",
      path: "/usr/bin/mousepad",
      skipHistory: true,
      skipInlineIcon: true,
    });
    expect(result.current.status).toBe("Ignored app added: mousepad");
    // A file that is no program: the back end's reason is shown and nothing is added.
    mockBridge.handle("plugin:dialog|open", "/home/me/notes.txt").fail("app_from_path", "not a program: /home/me/notes.txt");
    await act(async () => result.current.controller.browseForIgnoredApp());
    expect(result.current.status).toBe("Something went wrong: not a program: /home/me/notes.txt");
    expect(result.current.store.settings.ignoredApps.filter((e) => e.id === "mousepad")).toHaveLength(1);
  });

  it("the picker lists running and installed apps and choosing one replaces the same id", async () => {
    backEnd();
    mockBridge
      .handle("list_running_apps", [{ name: "Gedit", id: "gedit", path: "/usr/bin/gedit" }])
      .handle("list_installed_apps", []);
    const { result } = renderController();
    await act(async () => result.current.controller.addIgnoredApp());
    expect(result.current.controller.appPickerOpen).toBe(true);
    expect(result.current.controller.runningApps).toHaveLength(1);
    expect(result.current.status).toBe("No installed apps found.");
    act(() => result.current.controller.setAppPickerQuery("GED"));
    expect(result.current.controller.filteredRunningApps.map((a) => a.id)).toEqual(["gedit"]);
    act(() => result.current.controller.chooseIgnoredApp({ name: "Gedit", id: "keepass", path: "/usr/bin/gedit" }));
    const chosen = result.current.store.settings.ignoredApps.filter((e) => e.id === "keepass");
    expect(chosen).toEqual([{ name: "Gedit", id: "keepass", path: "/usr/bin/gedit", skipHistory: true, skipInlineIcon: true, iconBase64: null }]);
    expect(result.current.controller.appPickerOpen).toBe(false);
    await waitFor(() => expect(result.current.store.settings.ignoredApps.find((e) => e.id === "keepass")?.iconBase64).toBe("iVBORw0KGgo="));
  });

  it("start at login toggles through the plugin", async () => {
    const os = backEnd(true);
    const { result } = renderController();
    await act(async () => result.current.controller.toggleLaunchAtLogin());
    expect(os.autostart).toBe(false);
    expect(result.current.status).toBe("Launch at login disabled.");
    mockBridge.fail("plugin:autostart|is_enabled", "Command plugin:autostart|is_enabled not allowed by ACL");
    await act(async () => result.current.controller.toggleLaunchAtLogin());
    expect(result.current.status).toBe("Something went wrong: Command plugin:autostart|is_enabled not allowed by ACL");
  });

  it("opening the capture overlay reports a refusal", async () => {
    backEnd();
    mockBridge.fail("show_capture_overlay_command", "capture_overlay window not found");
    const { result } = renderController();
    await act(async () => result.current.controller.openCaptureOverlay());
    expect(result.current.status).toBe("Couldn't open the capture overlay — capture_overlay window not found");
  });
});
