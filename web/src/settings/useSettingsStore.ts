import { useCallback, useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { isFirstRunNow, loadSettings, mergeSettings, persistSettings } from "./settings";
import type { AppSettings } from "./types";

export type SettingsUpdater = AppSettings | ((previous: AppSettings) => AppSettings);

/** How long typing must pause before a typed setting is stored and drawn. */
export const typedSettingDrawPauseMs = 400;

export interface SettingsStore {
  settings: AppSettings;
  setSettings: (next: SettingsUpdater) => void;
  updateSettings: (patch: Partial<AppSettings>) => void;
  /**
   * A setting typed key by key: stored and drawn once the typing pauses, at settleTypedSettings, with the next
   * change, or as the page ends. Storing and drawing at each key is what made typing in Settings cost.
   */
  typeSettings: (patch: Partial<AppSettings>) => void;
  /** Stores and draws a typed setting now (a field is left), so whatever reads the settings next sees it. */
  settleTypedSettings: () => void;
  isFirstRun: boolean;
  /** The latest settings, also between a change and its re-render. */
  settingsRef: { readonly current: AppSettings };
}

/**
 * The main window's live settings. Every change but a typed one is written to web storage before the
 * call returns, so an event sent right after (such as "theme-changed") never makes
 * another window read the old value.
 */
export function useSettingsStore(): SettingsStore {
  const [isFirstRun] = useState(isFirstRunNow);
  const [settings, setState] = useState(loadSettings);
  const settingsRef = useRef(settings);
  // A typed change not yet stored nor drawn waits on this timer.
  const typedWait = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // Ends the wait; true when a typed change was waiting.
  const endTypedWait = useCallback(() => {
    if (typedWait.current === undefined) return false;
    clearTimeout(typedWait.current);
    typedWait.current = undefined;
    return true;
  }, []);

  // A change is stored before it is drawn; a typed one waits for both until the typing pauses.
  const store = useCallback(
    (next: AppSettings) => {
      endTypedWait();
      settingsRef.current = next;
      persistSettings(next);
    },
    [endTypedWait],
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
      endTypedWait();
      settingsRef.current = mergeSettings(settingsRef.current, patch);
      typedWait.current = setTimeout(() => commit(settingsRef.current), typedSettingDrawPauseMs);
    },
    [endTypedWait, commit],
  );

  const settleTypedSettings = useCallback(() => {
    if (endTypedWait()) flushSync(() => commit(settingsRef.current));
  }, [endTypedWait, commit]);

  useEffect(() => {
    // the start-up save: creates the key on a first run and stores the migrations
    persistSettings(settingsRef.current);
    // The program closes its pages as it ends (a logout too): what was typed a moment before is kept.
    const storeTyped = () => {
      if (endTypedWait()) persistSettings(settingsRef.current);
    };
    window.addEventListener("beforeunload", storeTyped);
    return () => {
      window.removeEventListener("beforeunload", storeTyped);
      storeTyped();
    };
  }, [endTypedWait]);

  return { settings, setSettings, updateSettings, typeSettings, settleTypedSettings, isFirstRun, settingsRef };
}
