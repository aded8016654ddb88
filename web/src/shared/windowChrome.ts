import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";
import { inDesktopShell, invoke } from "../bridge";

/**
 * A primary-button press on a header starts a native window move, unless it landed on a
 * control or on an element marked "data-no-drag" (the density switch, the header's buttons).
 */
export function startWindowDrag(event: ReactPointerEvent<HTMLElement>): void {
  if (!inDesktopShell || event.button !== 0) return;
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest("button, input, textarea, select, a, [data-no-drag]")) return;
  invoke("plugin:window|start_dragging").catch(() => {});
}

/** Hides the window this page runs in; a failure leaves it shown. */
export function hideOwnWindow(): Promise<void> {
  if (!inDesktopShell) return Promise.resolve();
  return invoke("plugin:window|hide").then(
    () => undefined,
    () => undefined,
  );
}

/** Calls `onEscape` for every "Escape" key press anywhere in the page, its default suppressed. */
export function useEscapeKey(onEscape: () => void): void {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      latest.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
