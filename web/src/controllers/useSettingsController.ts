import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../bridge";
import { defaultActionShortcuts } from "../catalogues/actions";
import { defaultGlobalShortcuts, toggleDefaultLabels } from "../catalogues/defaults";
import { dropLegacyApiKey, storedLegacyApiKey } from "../settings/settings";
import type { SettingsUpdater } from "../settings/useSettingsStore";
import type { AppSettings, IgnoredAppEntry } from "../settings/types";
import type { AppInfo } from "./historyRules";
import { applicationFilter, filterAppsByName, ignoredAppFromInfo, ignoredAppFromPath, withIgnoredApp } from "./ignoredApps";

export interface SettingsControllerInputs {
  settings: AppSettings;
  setSettings: (next: SettingsUpdater) => void;
  updateSettings: (patch: Partial<AppSettings>) => void;
  setStatus: (text: string) => void;
  isFirstRun: boolean;
  /** Re-reads whether a provider key is stored (the AI page's), after a key moved to the keyring. */
  onApiKeyMigrated?: () => void;
}

type GlobalShortcutSetting = keyof typeof defaultGlobalShortcuts;

const shortcutRoles: Record<GlobalShortcutSetting, { arg: string; progressKey: string }> = {
  globalShortcut: { arg: "popup", progressKey: "status.applyingShortcut" },
  inlineShortcut: { arg: "inline", progressKey: "status.applyingInlineShortcut" },
  captureShortcut: { arg: "capture", progressKey: "status.applyingCaptureShortcut" },
  voiceShortcut: { arg: "voice", progressKey: "status.applyingVoiceShortcut" },
};

function shortcutArgs(settings: Pick<AppSettings, GlobalShortcutSetting>) {
  return {
    popup: settings.globalShortcut,
    inline: settings.inlineShortcut,
    capture: settings.captureShortcut,
    voice: settings.voiceShortcut,
  };
}

/** Labels of on/off settings without a toggles.<key> text: the title of their settings row. */
const rowTitleKeys: Readonly<Record<string, string>> = {
  voicePillAutoShow: "settings.general.voicePillAutoShow",
  autoCheckUpdates: "settings.general.autoCheckUpdates",
};

export function useSettingsController(inputs: SettingsControllerInputs) {
  const { t, i18n } = useTranslation();
  const latest = useRef(inputs);
  latest.current = inputs;
  const { settings } = inputs;

  const [shortcutStatus, setShortcutStatus] = useState("");
  const [installedApps, setInstalledApps] = useState<AppInfo[]>([]);
  const [runningApps, setRunningApps] = useState<AppInfo[]>([]);
  const [appPickerSource, setAppPickerSource] = useState<"running" | "installed">("running");
  const [appPickerOpen, setAppPickerOpen] = useState(false);
  const [appPickerQuery, setAppPickerQuery] = useState("");
  const installedRef = useRef<AppInfo[]>([]);

  const filteredInstalledApps = useMemo(() => filterAppsByName(installedApps, appPickerQuery), [installedApps, appPickerQuery]);
  const filteredRunningApps = useMemo(() => filterAppsByName(runningApps, appPickerQuery), [runningApps, appPickerQuery]);

  const genericError = useCallback((error: unknown) => t("status.genericError", { detail: errorText(error) }), [t]);

  const fetchIcon = useCallback(async (id: string, path: string) => {
    if (!inDesktopShell) return;
    try {
      const icon = await invoke<string>("extract_app_icon", { path });
      if (!icon) return;
      // an entry removed meanwhile is not brought back
      latest.current.setSettings((prev) => ({
        ...prev,
        ignoredApps: prev.ignoredApps.map((e) => (e.id === id ? { ...e, iconBase64: icon } : e)),
      }));
    } catch {
      // no icon: the entry stays without one
    }
  }, []);

  // Start-up: register the shortcuts, move an old stored key, align start at login.
  useEffect(() => {
    if (!inDesktopShell) return;
    const start = latest.current;
    invoke<string>("set_global_shortcuts", shortcutArgs(start.settings)).then(
      (reply) => setShortcutStatus(String(reply)),
      (error) => setShortcutStatus(errorText(error)),
    );

    const legacyKey = storedLegacyApiKey();
    if (legacyKey) {
      invoke("set_api_key", { provider: "openai", key: legacyKey }).then(
        () => {
          // only now may the old copy leave web storage
          dropLegacyApiKey();
          latest.current.setStatus(t("status.apiKeyMigrated"));
          latest.current.onApiKeyMigrated?.();
        },
        () => {},
      );
    }

    invoke<boolean>("plugin:autostart|is_enabled")
      .then(async (enabled) => {
        const current = latest.current;
        if (current.isFirstRun && !enabled) {
          await invoke("plugin:autostart|enable");
          current.updateSettings({ launchAtLogin: true });
        } else if (Boolean(enabled) !== current.settings.launchAtLogin) {
          current.updateSettings({ launchAtLogin: Boolean(enabled) });
        }
      })
      .catch(() => {});
  }, []);

  // Icons for entries that have a path but no icon; again whenever the number of entries changes.
  const ignoredCount = settings.ignoredApps.length;
  useEffect(() => {
    if (!inDesktopShell) return;
    for (const entry of latest.current.settings.ignoredApps) {
      if (entry.path && !entry.iconBase64) void fetchIcon(entry.id, entry.path);
    }
  }, [ignoredCount, fetchIcon]);

  const toggle = useCallback(
    (setting: keyof AppSettings & string) => {
      const current = latest.current;
      const next = !current.settings[setting];
      current.setSettings((prev) => ({ ...prev, [setting]: !prev[setting] }));
      const label = rowTitleKeys[setting]
        ? t(rowTitleKeys[setting])
        : t(`toggles.${setting}`, { defaultValue: toggleDefaultLabels[setting] ?? setting });
      current.setStatus(next ? t("status.toggleEnabled", { label }) : t("status.toggleDisabled", { label }));
    },
    [t],
  );

  const toggleLaunchAtLogin = useCallback(async () => {
    const { setStatus, updateSettings } = latest.current;
    if (!inDesktopShell) {
      setStatus(t("status.launchAtLoginInApp"));
      return;
    }
    try {
      const enabled = await invoke<boolean>("plugin:autostart|is_enabled");
      if (enabled) {
        await invoke("plugin:autostart|disable");
        updateSettings({ launchAtLogin: false });
        setStatus(t("status.launchAtLoginDisabled"));
      } else {
        await invoke("plugin:autostart|enable");
        updateSettings({ launchAtLogin: true });
        setStatus(t("status.launchAtLoginEnabled"));
      }
    } catch (error) {
      setStatus(genericError(error));
    }
  }, [genericError, t]);

  const applyShortcutChange = useCallback(
    async (setting: GlobalShortcutSetting, shortcut: string) => {
      const { settings: current, updateSettings, setStatus } = latest.current;
      if (shortcut === current[setting]) return;
      const role = shortcutRoles[setting];
      setShortcutStatus(t(role.progressKey));
      if (inDesktopShell) {
        try {
          await invoke("set_global_shortcuts", { ...shortcutArgs(current), [role.arg]: shortcut });
        } catch (error) {
          const text = t("status.shortcutRegisterFailed", { combo: shortcut, reason: errorText(error) });
          setShortcutStatus(text);
          setStatus(text);
          return;
        }
      }
      updateSettings({ [setting]: shortcut });
      const text = t("status.shortcutApplied", { combo: shortcut });
      setShortcutStatus(text);
      setStatus(text);
    },
    [t],
  );

  const applyGlobalShortcutChange = useCallback((s: string) => applyShortcutChange("globalShortcut", s), [applyShortcutChange]);
  const applyInlineShortcutChange = useCallback((s: string) => applyShortcutChange("inlineShortcut", s), [applyShortcutChange]);
  const applyCaptureShortcutChange = useCallback((s: string) => applyShortcutChange("captureShortcut", s), [applyShortcutChange]);
  const applyVoiceShortcutChange = useCallback((s: string) => applyShortcutChange("voiceShortcut", s), [applyShortcutChange]);

  const resetAllShortcuts = useCallback(async () => {
    const { settings: current, updateSettings, setStatus } = latest.current;
    updateSettings({ actionShortcuts: { ...defaultActionShortcuts } });
    const atDefaults = (Object.keys(defaultGlobalShortcuts) as GlobalShortcutSetting[]).every(
      (key) => current[key] === defaultGlobalShortcuts[key],
    );
    if (!atDefaults) {
      try {
        if (inDesktopShell) await invoke("set_global_shortcuts", shortcutArgs(defaultGlobalShortcuts));
        updateSettings({ ...defaultGlobalShortcuts });
      } catch (error) {
        const text = genericError(error);
        setShortcutStatus(text);
        setStatus(text);
        return;
      }
    }
    setShortcutStatus(t("status.allShortcutsReset"));
  }, [genericError, t]);

  const updateShortcut = useCallback((actionId: string, shortcut: string) => {
    latest.current.setSettings((prev) => {
      const actionShortcuts = { ...prev.actionShortcuts };
      if (shortcut === "") delete actionShortcuts[actionId];
      else actionShortcuts[actionId] = shortcut;
      return { ...prev, actionShortcuts };
    });
  }, []);

  const loadApps = useCallback(
    async (source: "running" | "installed") => {
      const { setStatus } = latest.current;
      const command = source === "running" ? "list_running_apps" : "list_installed_apps";
      try {
        const apps = inDesktopShell ? ((await invoke<AppInfo[]>(command)) ?? []) : [];
        if (source === "running") {
          setRunningApps(apps);
          setStatus(apps.length ? t("status.runningAppsFound", { count: apps.length }) : t("status.noRunningApps"));
        } else {
          installedRef.current = apps;
          setInstalledApps(apps);
          setStatus(apps.length ? t("status.installedAppsLoaded", { count: apps.length }) : t("status.noInstalledApps"));
        }
      } catch (error) {
        setStatus(genericError(error));
      }
    },
    [genericError, t],
  );

  const addIgnoredApp = useCallback(async () => {
    setAppPickerOpen(true);
    setAppPickerQuery("");
    setAppPickerSource("running");
    await loadApps("running");
    if (installedRef.current.length === 0) await loadApps("installed");
  }, [loadApps]);

  const addEntry = useCallback(
    (entry: IgnoredAppEntry, replaceSamePath: boolean) => {
      latest.current.setSettings((prev) => ({
        ...prev,
        ignoredApps: withIgnoredApp(prev.ignoredApps, entry, replaceSamePath, i18n.language),
      }));
      latest.current.setStatus(t("status.ignoredAppAdded", { name: entry.name }));
      if (entry.path) void fetchIcon(entry.id, entry.path);
    },
    [fetchIcon, i18n.language, t],
  );

  const chooseIgnoredApp = useCallback(
    (app: AppInfo) => {
      setAppPickerOpen(false);
      addEntry(ignoredAppFromInfo(app), false);
    },
    [addEntry],
  );

  const browseForIgnoredApp = useCallback(async () => {
    const { setStatus } = latest.current;
    if (!inDesktopShell) {
      setStatus(t("settings.ignoredApps.browsePending"));
      return;
    }
    try {
      const { open } = await import("../wrappers/dialog");
      const os = await invoke<string>("get_platform").catch(() => undefined);
      const chosen = await open({ multiple: false, directory: false, filters: [applicationFilter(os)] });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path) return;
      // On Linux the back end names the program (a desktop entry's, or the file behind a link) as
      // application detection names it when it runs.
      const entry = os === "linux" ? ignoredAppFromInfo(await invoke<AppInfo>("app_from_path", { path })) : ignoredAppFromPath(path);
      addEntry(entry, true);
    } catch (error) {
      setStatus(genericError(error));
    }
  }, [addEntry, genericError, t]);

  const removeIgnoredApp = useCallback(
    (id: string) => {
      latest.current.setSettings((prev) => ({ ...prev, ignoredApps: prev.ignoredApps.filter((e) => e.id !== id) }));
      latest.current.setStatus(t("status.ignoredAppRemoved"));
    },
    [t],
  );

  const setIgnoredAppFlag = useCallback((id: string, flag: "skipHistory" | "skipInlineIcon", value: boolean) => {
    latest.current.setSettings((prev) => ({
      ...prev,
      ignoredApps: prev.ignoredApps.map((e) => (e.id === id ? { ...e, [flag]: value } : e)),
    }));
  }, []);

  const openCaptureOverlay = useCallback(async () => {
    const { setStatus } = latest.current;
    if (!inDesktopShell) {
      setStatus(t("status.screenCaptureInApp"));
      return;
    }
    try {
      await invoke("show_capture_overlay_command");
    } catch (error) {
      setStatus(t("status.captureOverlayOpenFailed", { reason: errorText(error) }));
    }
  }, [t]);

  return {
    shortcutStatus,
    setShortcutStatus,
    installedApps,
    runningApps,
    filteredInstalledApps,
    filteredRunningApps,
    appPickerSource,
    setAppPickerSource,
    appPickerOpen,
    setAppPickerOpen,
    appPickerQuery,
    setAppPickerQuery,
    toggle,
    toggleLaunchAtLogin,
    applyGlobalShortcutChange,
    applyInlineShortcutChange,
    applyCaptureShortcutChange,
    applyVoiceShortcutChange,
    resetAllShortcuts,
    updateShortcut,
    addIgnoredApp,
    browseForIgnoredApp,
    chooseIgnoredApp,
    removeIgnoredApp,
    setIgnoredAppFlag,
    openCaptureOverlay,
  };
}

export type SettingsController = ReturnType<typeof useSettingsController>;
