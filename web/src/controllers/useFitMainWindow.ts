import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { currentWindow, inDesktopShell, invoke } from "../bridge";

const tolerance = 4;

/** The height to ask for, or undefined when nothing needs to change. */
export function wantedWindowHeight(
  heights: readonly (number | undefined)[],
  innerHeight: number,
  lastRequested: number,
): number | undefined {
  if (heights.some((h) => h === undefined)) return undefined;
  const wanted = Math.ceil((heights as number[]).reduce((sum, h) => sum + h, 0));
  if (Math.abs(wanted - innerHeight) <= tolerance) return undefined;
  if (wanted === lastRequested) return undefined;
  return wanted;
}

/** Fits the main window's height to its top bar, panel content and footer (desktop shell only). */
export function useFitMainWindow(
  topBar: RefObject<HTMLElement | null>,
  panelContent: RefObject<HTMLElement | null>,
  footer: RefObject<HTMLElement | null>,
  triggers: readonly unknown[],
): void {
  const lastRequested = useRef(0);

  const fit = useCallback(() => {
    if (!inDesktopShell) return;
    const heights = [topBar, panelContent, footer].map((ref) => ref.current?.getBoundingClientRect().height);
    const wanted = wantedWindowHeight(heights, window.innerHeight, lastRequested.current);
    if (wanted === undefined) return;
    lastRequested.current = wanted;
    invoke("fit_main_window", { height: wanted }).catch(() => {});
  }, [topBar, panelContent, footer]);

  useLayoutEffect(() => {
    fit();
    const frame = requestAnimationFrame(fit);
    return () => cancelAnimationFrame(frame);
    // the triggers are the layout changes that may change the wanted height
  }, [fit, ...triggers]);

  useEffect(() => {
    if (!inDesktopShell) return undefined;
    return currentWindow.onFocusChanged((focused) => {
      if (!focused) return;
      fit();
      requestAnimationFrame(fit);
    });
  }, [fit]);
}
