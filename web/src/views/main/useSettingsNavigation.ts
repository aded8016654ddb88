import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import type { AppSettings } from "../../settings/types";
import { initialSettingsTab, storeLastSettingsTab, tabNameKey, type SettingsTab } from "../settings/tabs";

export type MainView = "panel" | "settings";

export interface SettingsNavigationInputs {
  signedIn: boolean;
  updateSettings: (patch: Partial<AppSettings>) => void;
  setStatus: (text: string) => void;
  /** The top bar's gear, where the focus lands when Save or Close takes itself away. */
  settingsButton: RefObject<HTMLButtonElement | null>;
}

/** Which view the main window shows, the selected settings tab, and the ways between them. */
export function useSettingsNavigation({ signedIn, updateSettings, setStatus, settingsButton }: SettingsNavigationInputs) {
  const { t } = useTranslation();
  const [view, setView] = useState<MainView>("panel");
  const [settingsTab, setSettingsTab] = useState<SettingsTab>(initialSettingsTab);

  const selectTab = useCallback((tab: SettingsTab) => {
    setSettingsTab(tab);
    storeLastSettingsTab(tab);
  }, []);

  useEffect(() => {
    if (view === "settings") setStatus(t("status.settingsTab", { tab: t(tabNameKey(settingsTab)) }));
    // only the view and the tab retitle the status, not a language switch
  }, [view, settingsTab]);

  // Back on the panel with the focus gone with the settings view (its Save or Close): it lands on the gear
  // that leads back, not at the top of the page. A dialog that opened meanwhile (the tour's replay) keeps it.
  const shownView = useRef(view);
  useEffect(() => {
    const left = shownView.current === "settings" && view === "panel";
    shownView.current = view;
    if (left && (document.activeElement === null || document.activeElement === document.body)) settingsButton.current?.focus();
  }, [view, settingsButton]);

  const showPanel = useCallback(() => setView("panel"), []);

  const openAiSettings = useCallback(() => {
    selectTab("AI");
    setView("settings");
  }, [selectTab]);

  /** The top bar's gear: back to the panel, or into settings ("AI" while nobody is signed in). */
  const toggleSettings = useCallback(() => {
    if (view === "settings") {
      setView("panel");
      return;
    }
    if (!signedIn) selectTab("AI");
    setView("settings");
  }, [selectTab, signedIn, view]);

  /** Writes the settings once more; every change was already written through. */
  const saveSettings = useCallback(() => {
    updateSettings({});
    setStatus(t("status.settingsSaved"));
    setView("panel");
  }, [setStatus, t, updateSettings]);

  return { view, settingsTab, selectTab, showPanel, openAiSettings, toggleSettings, saveSettings };
}
