import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { currentWindow, inDesktopShell, invoke, listen, type UnlistenFn } from "../bridge";
import { readStorage, storageKeys, writeStorage } from "../settings/storage";
import { drawnOnceAfter, useStateWhileShown } from "../shared/useStateWhileShown";
import type { AppSettings } from "../settings/types";
import {
  historySaveDecision,
  keepUnchangedEntries,
  matchesIgnoredApp,
  parseStoredHistory,
  pollStatus,
  withRecentEvent,
  type AppInfo,
  type HistoryEntry,
  type RecentEvent,
  type SaveResult,
} from "./historyRules";

export const clipboardPollInterval = 1500;

interface ClipboardSnapshot {
  text: string;
  sourceApp: AppInfo | null;
}

export interface HistoryControllerInputs {
  settings: AppSettings;
  input: string;
  setInput: (text: string) => void;
  setResult: (text: string) => void;
  setStatus: (text: string) => void;
  /** The image watch's refresh (force or not). */
  refreshImage: (force: boolean) => Promise<void>;
  /** Brings the panel view forward (used when a selection arrives from the inline overlay). */
  showPanel: () => void;
}

/** Subscribes in the desktop shell and hands back a cleanup that also covers a late registration. */
export function useBridgeEvent<T>(event: string, handler: (payload: T) => void) {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!inDesktopShell) return undefined;
    let off: UnlistenFn | undefined;
    let gone = false;
    listen<T>(event, (e) => latest.current(e.payload))
      .then((unlisten) => {
        if (gone) unlisten();
        else off = unlisten;
      })
      .catch(() => {});
    return () => {
      gone = true;
      off?.();
    };
  }, [event]);
}

export function useHistoryController(inputs: HistoryControllerInputs) {
  const { t } = useTranslation();
  const { settings, input, setInput, setResult, setStatus, refreshImage, showPanel } = inputs;
  const [history, setHistoryState] = useStateWhileShown<HistoryEntry[]>([]);
  // An empty list before the first read answers would say "no history" falsely.
  const [historyLoaded, setHistoryLoaded] = useState(false);
  const [recentEvents, setRecentEvents] = useStateWhileShown<RecentEvent[]>([]);
  const historyRef = useRef<HistoryEntry[]>([]);
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const lastClipboardRef = useRef("");
  const lastLoadedHistoryTextRef = useRef<string | undefined>(undefined);

  const setHistory = useCallback((entries: HistoryEntry[]) => {
    const kept = keepUnchangedEntries(historyRef.current, entries);
    historyRef.current = kept;
    setHistoryState(kept);
  }, []);

  // The loaded card counts until the input holds any other text. A text set here is known at once, before it
  // is drawn (drawing waits while the window is hidden); typing, only done while the window shows, is seen
  // as it is drawn.
  const forgetLoadedCardUnless = useCallback((text: string) => {
    if (lastLoadedHistoryTextRef.current !== undefined && text !== lastLoadedHistoryTextRef.current) {
      lastLoadedHistoryTextRef.current = undefined;
    }
  }, []);
  useEffect(() => forgetLoadedCardUnless(input), [forgetLoadedCardUnless, input]);
  const setInputNow = useCallback(
    (text: string) => {
      forgetLoadedCardUnless(text);
      setInput(text);
    },
    [forgetLoadedCardUnless, setInput],
  );

  const refreshHistory = useCallback(async () => {
    const current = settingsRef.current;
    try {
      if (!current.historyEnabled) setHistory([]);
      else if (!inDesktopShell) setHistory(parseStoredHistory(readStorage(storageKeys.history)).slice(0, current.maxHistoryItems));
      else setHistory(await invoke<HistoryEntry[]>("list_history", { limit: current.maxHistoryItems }));
    } finally {
      setHistoryLoaded(true);
    }
  }, [setHistory]);

  const saveHistory = useCallback(
    async (text: string, source = "user"): Promise<SaveResult> => {
      const current = settingsRef.current;
      const decision = historySaveDecision(text, current, historyRef.current[0]?.text, lastLoadedHistoryTextRef.current);
      if (!decision.save) return { kept: false, id: null, reason: decision.reason, rowCount: historyRef.current.length };
      if (!inDesktopShell) {
        // Web storage is plain text on disk: a text that looks like a secret is never put there.
        if (decision.sensitive) {
          return { kept: false, id: null, reason: "sensitive (not persisted)", rowCount: historyRef.current.length };
        }
        const now = Date.now();
        const entry: HistoryEntry = { id: now, text, createdAt: new Date(now).toISOString(), sensitive: false, source };
        const list = [entry, ...parseStoredHistory(readStorage(storageKeys.history))].slice(0, current.maxHistoryItems);
        writeStorage(storageKeys.history, JSON.stringify(list));
        setHistory(list);
        return { kept: true, id: entry.id, reason: null, rowCount: list.length };
      }
      const result = await invoke<SaveResult>("save_history", {
        text,
        sensitive: decision.sensitive,
        ignoredApps: current.ignoredApps,
        maxItems: current.maxHistoryItems,
        source,
      });
      await refreshHistory();
      return result;
    },
    [refreshHistory, setHistory],
  );

  const saveScreenshot = useCallback(async (): Promise<SaveResult> => {
    if (!inDesktopShell) return { kept: false, id: null, reason: "browser", rowCount: historyRef.current.length };
    const current = settingsRef.current;
    const result = await invoke<SaveResult>("save_screenshot_history", {
      maxItems: current.maxHistoryItems,
      avoidDuplicates: current.avoidDuplicates,
    });
    await refreshHistory();
    return result;
  }, [refreshHistory]);

  // whileFocused: the load that the window's focus starts, dropped when the focus has gone by the time the
  // text arrives (the window was put away at once): that text may be the next copy, which must be saved.
  const loadClipboard = useCallback(async (whileFocused: boolean) => {
    if (!inDesktopShell) {
      try {
        const text = await navigator.clipboard.readText();
        lastClipboardRef.current = text;
        setInputNow(text);
        setStatus(text ? t("status.clipboardLoaded") : t("status.clipboardEmpty"));
      } catch {
        setStatus(t("status.clipboardBrowserReadGesture"));
      }
      return;
    }
    try {
      const snapshot = await invoke<ClipboardSnapshot>("read_clipboard_snapshot");
      if (whileFocused && !document.hasFocus()) return;
      const text = snapshot?.text ?? "";
      lastClipboardRef.current = text;
      setInputNow(text);
      setStatus(text ? t("status.clipboardLoaded") : t("status.clipboardEmpty"));
    } catch (error) {
      const message = String(error).toLowerCase();
      const noText = message.includes("not available in the requested format") || message.includes("clipboard is empty");
      setStatus(noText ? t("status.clipboardEmptyOrNonText") : t("status.clipboardReadFailed"));
    }
  }, [setInputNow, setStatus, t]);
  const refreshClipboard = useCallback(() => loadClipboard(false), [loadClipboard]);

  // Copies are recorded one after another, in the order they came.
  const recording = useRef<Promise<void>>(Promise.resolve());

  // One look at the clipboard (a poll's read or a change the back end told). lastClipboardRef is set here,
  // as the reply arrives, so a text is handled once however the looks overlap; the saves wait in line.
  const noteClipboard = useCallback(
    (snapshot: ClipboardSnapshot | null | undefined) => {
      const text = snapshot?.text ?? "";
      if (!text || text === lastClipboardRef.current) return;
      lastClipboardRef.current = text;
      const current = settingsRef.current;
      const sourceName = snapshot?.sourceApp?.name ?? null;
      if (current.clipboardClearSeconds > 0) invoke("note_clipboard_copy").catch(() => {});
      if (matchesIgnoredApp(snapshot?.sourceApp, current.ignoredApps)) {
        setStatus(t("status.ignoredClipboard", { source: sourceName ?? "ignored app" }));
        setRecentEvents((events) => withRecentEvent(events, sourceName, false));
        return;
      }
      recording.current = recording.current
        .then(() =>
          drawnOnceAfter(async () => {
            setInputNow(text);
            const result = await saveHistory(text, "user");
            setStatus(pollStatus(t, sourceName, result));
            setRecentEvents((events) => withRecentEvent(events, sourceName, result.kept));
          }),
        )
        .catch(() => {
          // a failed save ends this copy silently
        });
    },
    [saveHistory, setInputNow, setStatus, t],
  );

  const pollOnce = useCallback(async () => {
    void refreshImage(false).catch(() => {});
    try {
      noteClipboard(await invoke<ClipboardSnapshot>("read_clipboard_snapshot"));
    } catch {
      // a locked or non-text clipboard is simply no new copy
    }
  }, [noteClipboard, refreshImage]);

  // Where the back end tells every change of the clipboard, nothing is read while nothing changes; elsewhere
  // the page looks every clipboardPollInterval. undefined until the back end has answered.
  const [backEndWatches, setBackEndWatches] = useState<boolean | undefined>(undefined);
  useEffect(() => {
    if (!inDesktopShell) return;
    invoke<boolean>("watch_clipboard")
      .then((watching) => setBackEndWatches(watching === true))
      .catch(() => setBackEndWatches(false));
  }, []);

  useBridgeEvent<ClipboardSnapshot | null>("clipboard-changed", (change) => {
    void refreshImage(false).catch(() => {});
    noteClipboard(change);
  });

  // The poll and the focus handling are re-created with the settings, so each look uses them. The page
  // polls until the back end has said it tells the changes.
  useEffect(() => {
    if (!inDesktopShell || backEndWatches) return undefined;
    const timer = setInterval(() => void pollOnce(), clipboardPollInterval);
    return () => clearInterval(timer);
  }, [backEndWatches, pollOnce, settings]);

  useEffect(() => {
    if (!inDesktopShell) return undefined;
    return currentWindow.onFocusChanged((focused) => {
      // A focus event can reach a page whose window has already lost the focus again (minimised at once);
      // loading the clipboard then would take the next copy for one the user saw, and never save it.
      if (!focused || !document.hasFocus()) return;
      void loadClipboard(true);
      void refreshHistory().catch(() => {});
      void refreshImage(true).catch(() => {});
    });
  }, [loadClipboard, refreshHistory, refreshImage, settings]);

  // What was on the clipboard when the page started is looked at once, as the first poll would.
  const pollOnceRef = useRef(pollOnce);
  pollOnceRef.current = pollOnce;
  useEffect(() => {
    if (backEndWatches) void pollOnceRef.current();
  }, [backEndWatches]);

  // Tell the back end whether the panel has focus: its timed clipboard clearing waits on it.
  useEffect(() => {
    if (!inDesktopShell) return undefined;
    const report = (open: boolean) => void invoke("set_panel_open", { open }).catch(() => {});
    report(document.hasFocus());
    return currentWindow.onFocusChanged(report);
  }, []);

  useEffect(() => {
    void refreshHistory().catch(() => {});
  }, [refreshHistory, settings.historyEnabled]);

  useBridgeEvent<unknown>("clipboard-self-write", (payload) => {
    lastClipboardRef.current = typeof payload === "string" ? payload : "";
  });

  useBridgeEvent<{ width?: unknown; height?: unknown } | null>("capture-complete", (payload) => {
    void refreshImage(true).catch(() => {});
    const width = payload?.width;
    const height = payload?.height;
    const sized =
      typeof width === "number" && typeof height === "number" && Number.isFinite(width) && Number.isFinite(height) && width > 0 && height > 0;
    setStatus(
      sized
        ? t("status.captureComplete", { width: Math.round(width), height: Math.round(height) })
        : t("status.captureCompleteNoDimensions"),
    );
    if (settingsRef.current.historyEnabled) void saveScreenshot().catch(() => {});
  });

  useBridgeEvent<unknown>("capture-error", (payload) => {
    const detail = typeof payload === "string" ? payload : "";
    setStatus(detail ? t("status.captureFailed", { detail }) : "Screen capture failed.");
  });

  useBridgeEvent<unknown>("open-with-selection", (payload) => {
    if (typeof payload !== "string" || payload === "") return;
    setInputNow(payload);
    setResult("");
    showPanel();
    setStatus(t("status.selectionReceived"));
  });

  const clearRecentEvents = useCallback(() => setRecentEvents([]), []);

  return {
    history,
    historyLoaded,
    historyRef,
    setHistory,
    refreshClipboard,
    refreshHistory,
    saveHistory,
    saveScreenshot,
    recentEvents,
    clearRecentEvents,
    lastClipboardRef,
    lastLoadedHistoryTextRef,
  };
}

export type HistoryController = ReturnType<typeof useHistoryController>;
