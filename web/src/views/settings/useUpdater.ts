import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { errorText, inDesktopShell } from "../../bridge";
import type { DownloadEvent, Update } from "../../wrappers/updater";
import {
  autoCheckTick,
  firstAutoCheckDelay,
  initialUpdateState,
  shouldAutoCheckUpdates,
  updateReducer,
} from "./updateReducer";

// The version a copy that cannot update itself was last told about, and the last version refused at its
// check (its signature shows another key or release), so that an automatic check says each once.
const toldElsewhereKey = "tavimore:updateToldElsewhere";
const toldRefusedKey = "tavimore:updateToldRefused";

/** Whether this version is news for an automatic check; remembers that it has now been told. */
function tellOnce(key: string, version: string): boolean {
  try {
    if (window.localStorage.getItem(key) === version) return false;
    window.localStorage.setItem(key, version);
  } catch {
    // without storage the offer is told again at the next check; nothing is lost
  }
  return true;
}

/** The main window's update checks, download and relaunch, with the banner's state. */
export function useUpdater(autoCheckUpdates: boolean, currentVersion: string) {
  const [state, dispatch] = useReducer(updateReducer, initialUpdateState);
  // A build without an update server never checks; unknown until the back end says.
  const [configured, setConfigured] = useState(false);
  const busy = useRef(false);
  const lastCheckAt = useRef<number | undefined>(undefined);
  const downloading = useRef<Update | undefined>(undefined);
  const cancelled = useRef(false);

  useEffect(() => {
    if (!inDesktopShell) return;
    let live = true;
    void import("../../wrappers/updater")
      .then(({ status }) => status())
      .then((answer) => live && setConfigured(answer.configured === true))
      .catch((error) => console.warn("[updates] cannot ask whether this build has an update server:", errorText(error)));
    return () => {
      live = false;
    };
  }, []);

  const check = useCallback(
    async (manual: boolean) => {
      if (!inDesktopShell || !configured || busy.current) return;
      busy.current = true;
      if (manual) dispatch({ type: "checkStarted" });
      try {
        const { check: askUpdater } = await import("../../wrappers/updater");
        const update = await askUpdater();
        lastCheckAt.current = Date.now();
        if (!update) dispatch({ type: "upToDate", manual, version: currentVersion });
        else if (update.installable) dispatch({ type: "available", version: update.version, notes: update.body ?? "" });
        else if (update.refusal !== undefined) {
          if (tellOnce(toldRefusedKey, update.version) || manual)
            dispatch({ type: "failed", stage: "install", detail: update.refusal });
          else dispatch({ type: "upToDate", manual, version: currentVersion });
        } else if (tellOnce(toldElsewhereKey, update.version) || manual)
          dispatch({ type: "installedElsewhere", version: update.version });
        else dispatch({ type: "upToDate", manual, version: currentVersion });
      } catch (error) {
        // The transport's text goes to the log; the person sees one plain line, and only for a manual check
        // (automatic checks try again on the next tick).
        console.warn("[updates] check failed:", errorText(error));
        if (manual) dispatch({ type: "failed", stage: "check", detail: errorText(error) });
      } finally {
        busy.current = false;
      }
    },
    [configured, currentVersion],
  );

  const checkNow = useCallback(() => void check(true), [check]);

  const onUpdateNow = useCallback(async () => {
    if (!inDesktopShell || !configured || busy.current) return;
    busy.current = true;
    cancelled.current = false;
    let stage: "check" | "install" = "check";
    try {
      const { check: askUpdater } = await import("../../wrappers/updater");
      const update = await askUpdater();
      if (!update) {
        dispatch({ type: "dismiss" });
        return;
      }
      const version = update.version;
      if (update.refusal !== undefined) {
        dispatch({ type: "failed", stage: "install", detail: update.refusal });
        return;
      }
      if (!update.installable) {
        dispatch({ type: "installedElsewhere", version });
        return;
      }
      stage = "install";
      dispatch({ type: "progress", version, percent: 0 });
      let total = 0;
      let received = 0;
      downloading.current = update;
      await update.downloadAndInstall((event: DownloadEvent) => {
        if (event.event === "Started") total = event.data.contentLength ?? 0;
        else if (event.event === "Progress") {
          received += event.data.chunkLength;
          dispatch({ type: "progress", version, percent: total > 0 ? (received / total) * 100 : 0 });
        }
      });
      dispatch({ type: "downloaded", version });
    } catch (error) {
      console.warn(`[updates] ${stage} failed:`, errorText(error));
      if (cancelled.current) dispatch({ type: "dismiss" });
      else dispatch({ type: "failed", stage, detail: errorText(error) });
    } finally {
      downloading.current = undefined;
      busy.current = false;
    }
  }, [configured]);

  const onCancel = useCallback(() => {
    const update = downloading.current;
    if (!update) return;
    cancelled.current = true;
    void update.cancel().catch((error) => console.warn("[updates] cancel failed:", errorText(error)));
  }, []);

  const onDismiss = useCallback(() => dispatch({ type: "dismiss" }), []);

  const onRelaunch = useCallback(async () => {
    if (!inDesktopShell) return;
    try {
      const { relaunch } = await import("../../wrappers/relaunch");
      await relaunch();
    } catch (error) {
      // A host without relaunch (the browser host) refuses it: the banner says to start the program again.
      console.warn("[updates] relaunch failed:", errorText(error));
      dispatch({ type: "relaunchRefused" });
    }
  }, []);

  useEffect(() => {
    if (!inDesktopShell || !configured) return undefined;
    const tick = () => {
      if (shouldAutoCheckUpdates(autoCheckUpdates, window.location.search, lastCheckAt.current, Date.now())) void check(false);
    };
    const first = window.setTimeout(tick, firstAutoCheckDelay);
    const hourly = window.setInterval(tick, autoCheckTick);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(hourly);
    };
  }, [autoCheckUpdates, check, configured]);

  return {
    state,
    inDesktopShell,
    updatesSupported: inDesktopShell && configured,
    checkNow,
    onUpdateNow,
    onRetry: onUpdateNow,
    onCancel,
    onLater: onDismiss,
    onDismiss,
    onRelaunch,
  };
}

export type Updater = ReturnType<typeof useUpdater>;
