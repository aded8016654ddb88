import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import type { AppSettings } from "../../settings/types";
import { initialSettingsTab, storeLastSettingsTab, type SettingsTab } from "./tabs";

export type MainView = "panel" | "settings";

export interface SettingsNavigationInputs {
  updateSettings: (patch: Partial<AppSettings>) => void;
  setStatus: (text: string) => void;
  /** Whether a managed account is signed in: without one the top bar opens the AI tab. */
  hasAccount: boolean;
}

/** The main window's choice between panel and settings view, and the selected tab. */
export function useSettingsNavigation({ updateSettings, setStatus, hasAccount }: SettingsNavigationInputs) {
  const { t } = useTranslation();
  const [view, setView] = useState<MainView>("panel");
  const [settingsTab, setSettingsTab] = useState<SettingsTab>(initialSettingsTab);

  const selectTab = useCallback((tab: SettingsTab) => {
    setSettingsTab(tab);
    storeLastSettingsTab(tab);
  }, []);

  const showPanel = useCallback(() => setView("panel"), []);

  const toggleFromTopBar = useCallback(() => {
    if (view === "settings") {
      setView("panel");
      return;
    }
    if (!hasAccount) selectTab("AI");
    setView("settings");
  }, [hasAccount, selectTab, view]);

  const openAiSettings = useCallback(() => {
    selectTab("AI");
    setView("settings");
  }, [selectTab]);

  const save = useCallback(() => {
    // an empty patch replaces the object, so the store writes it once more
    updateSettings({});
    setStatus(t("status.settingsSaved"));
    setView("panel");
  }, [setStatus, t, updateSettings]);

  return { view, settingsTab, selectTab, toggleFromTopBar, openAiSettings, save, close: showPanel, showPanel };
}

export type SettingsNavigation = ReturnType<typeof useSettingsNavigation>;
