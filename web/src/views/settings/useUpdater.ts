import { useCallback, useEffect, useReducer, useRef } from "react";
import { errorText, inDesktopShell } from "../../bridge";
import type { DownloadEvent } from "../../wrappers/updater";
import {
  autoCheckTick,
  firstAutoCheckDelay,
  initialUpdateState,
  shouldAutoCheckUpdates,
  updateReducer,
} from "./updateReducer";

/** The main window's update checks, download and relaunch, with the banner's state. */
export function useUpdater(autoCheckUpdates: boolean, currentVersion: string) {
  const [state, dispatch] = useReducer(updateReducer, initialUpdateState);
  const busy = useRef(false);
  const lastCheckAt = useRef<number | undefined>(undefined);

  const check = useCallback(
    async (manual: boolean) => {
      if (!inDesktopShell || busy.current) return;
      busy.current = true;
      if (manual) dispatch({ type: "checkStarted" });
      try {
        const { check: askUpdater } = await import("../../wrappers/updater");
        const update = await askUpdater();
        lastCheckAt.current = Date.now();
        if (update) dispatch({ type: "available", version: update.version, notes: update.body ?? "" });
        else dispatch({ type: "upToDate", manual, version: currentVersion });
      } catch (error) {
        // automatic checks fail silently and try again on the next tick
        if (manual) dispatch({ type: "failed", message: errorText(error) });
      } finally {
        busy.current = false;
      }
    },
    [currentVersion],
  );

  const checkNow = useCallback(() => void check(true), [check]);

  const onUpdateNow = useCallback(async () => {
    if (!inDesktopShell || busy.current) return;
    busy.current = true;
    try {
      const { check: askUpdater } = await import("../../wrappers/updater");
      const update = await askUpdater();
      if (!update) {
        dispatch({ type: "dismiss" });
        return;
      }
      const version = update.version;
      dispatch({ type: "progress", version, percent: 0 });
      let total = 0;
      let received = 0;
      await update.downloadAndInstall((event: DownloadEvent) => {
        if (event.event === "Started") total = event.data.contentLength ?? 0;
        else if (event.event === "Progress") {
          received += event.data.chunkLength;
          dispatch({ type: "progress", version, percent: total > 0 ? (received / total) * 100 : 0 });
        }
      });
      dispatch({ type: "downloaded", version });
    } catch (error) {
      dispatch({ type: "failed", message: errorText(error) });
    } finally {
      busy.current = false;
    }
  }, []);

  const onDismiss = useCallback(() => dispatch({ type: "dismiss" }), []);

  const onRelaunch = useCallback(async () => {
    if (!inDesktopShell) return;
    const { relaunch } = await import("../../wrappers/relaunch");
    await relaunch().catch(() => {});
  }, []);

  useEffect(() => {
    if (!inDesktopShell) return undefined;
    const tick = () => {
      if (shouldAutoCheckUpdates(autoCheckUpdates, window.location.search, lastCheckAt.current, Date.now())) void check(false);
    };
    const first = window.setTimeout(tick, firstAutoCheckDelay);
    const hourly = window.setInterval(tick, autoCheckTick);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(hourly);
    };
  }, [autoCheckUpdates, check]);

  return {
    state,
    inDesktopShell,
    updatesSupported: inDesktopShell,
    checkNow,
    onUpdateNow,
    onRetry: onUpdateNow,
    onLater: onDismiss,
    onDismiss,
    onRelaunch,
  };
}

export type Updater = ReturnType<typeof useUpdater>;
