import { useCallback, useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { isFirstRunNow, loadSettings, mergeSettings, persistSettings } from "./settings";
import type { AppSettings } from "./types";

export type SettingsUpdater = AppSettings | ((previous: AppSettings) => AppSettings);

/** How long typing must pause before a typed setting is drawn. */
export const typedSettingDrawPauseMs = 400;

export interface SettingsStore {
  settings: AppSettings;
  setSettings: (next: SettingsUpdater) => void;
  updateSettings: (patch: Partial<AppSettings>) => void;
  /**
   * A setting typed key by key: stored at once like updateSettings, drawn once the typing pauses or at
   * settleTypedSettings. Drawing the window at each key is what made typing in Settings cost.
   */
  typeSettings: (patch: Partial<AppSettings>) => void;
  /** Draws a typed setting now (a field is left), so whatever reads the settings next sees it drawn. */
  settleTypedSettings: () => void;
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
  const typedDraw = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const cancelTypedDraw = useCallback(() => {
    if (typedDraw.current === undefined) return false;
    clearTimeout(typedDraw.current);
    typedDraw.current = undefined;
    return true;
  }, []);

  // Every change is stored before it returns; only when it is drawn differs.
  const store = useCallback(
    (next: AppSettings) => {
      cancelTypedDraw();
      settingsRef.current = next;
      persistSettings(next);
    },
    [cancelTypedDraw],
  );

  const commit = useCallback(
    (next: AppSettings) => {
      store(next);
      setState(next);
    },
    [store],
  );

  const setSettings = useCallback(
    (next: SettingsUpdater) => commit(typeof next === "function" ? next(settingsRef.current) : next),
    [commit],
  );

  const updateSettings = useCallback(
    (patch: Partial<AppSettings>) => commit(mergeSettings(settingsRef.current, patch)),
    [commit],
  );

  const typeSettings = useCallback(
    (patch: Partial<AppSettings>) => {
      store(mergeSettings(settingsRef.current, patch));
      typedDraw.current = setTimeout(() => {
        typedDraw.current = undefined;
        setState(settingsRef.current);
      }, typedSettingDrawPauseMs);
    },
    [store],
  );

  const settleTypedSettings = useCallback(() => {
    if (cancelTypedDraw()) flushSync(() => setState(settingsRef.current));
  }, [cancelTypedDraw]);

  useEffect(() => {
    // the start-up save: creates the key on a first run and stores the migrations
    persistSettings(settingsRef.current);
    return () => void cancelTypedDraw();
  }, [cancelTypedDraw]);

  return { settings, setSettings, updateSettings, typeSettings, settleTypedSettings, isFirstRun, settingsRef };
}
