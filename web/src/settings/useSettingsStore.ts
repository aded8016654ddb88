import { useCallback, useEffect, useRef, useState } from "react";
import { isFirstRunNow, loadSettings, mergeSettings, persistSettings } from "./settings";
import type { AppSettings } from "./types";

export type SettingsUpdater = AppSettings | ((previous: AppSettings) => AppSettings);

export interface SettingsStore {
  settings: AppSettings;
  setSettings: (next: SettingsUpdater) => void;
  updateSettings: (patch: Partial<AppSettings>) => void;
  isFirstRun: boolean;
  /** The latest settings, also between a change and its re-render. */
  settingsRef: { readonly current: AppSettings };
}

/**
 * The main window's live settings. Every change is written to web storage before the
 * call returns, so an event sent right after (such as "theme-changed") never makes
 * another window read the old value.
 */
export function useSettingsStore(): SettingsStore {
  const [isFirstRun] = useState(isFirstRunNow);
  const [settings, setState] = useState(loadSettings);
  const settingsRef = useRef(settings);

  const commit = useCallback((next: AppSettings) => {
    settingsRef.current = next;
    persistSettings(next);
    setState(next);
  }, []);

  const setSettings = useCallback(
    (next: SettingsUpdater) => commit(typeof next === "function" ? next(settingsRef.current) : next),
    [commit],
  );

  const updateSettings = useCallback(
    (patch: Partial<AppSettings>) => commit(mergeSettings(settingsRef.current, patch)),
    [commit],
  );

  useEffect(() => {
    // the start-up save: creates the key on a first run and stores the migrations
    persistSettings(settingsRef.current);
  }, []);

  return { settings, setSettings, updateSettings, isFirstRun, settingsRef };
}
