import { useEffect, type RefObject } from "react";

/**
 * For a view that takes the place of the control that had the focus (a result where the action was): at each
 * change of `step` the focus lands on the view's first text box, or its first button without one, so the next
 * Tab carries on there and a screen reader says what came. Focus the person has put elsewhere stays.
 */
export function useFocusLanding(view: RefObject<HTMLElement | null>, step: unknown): void {
  useEffect(() => {
    const root = view.current;
    if (!root) return;
    const active = document.activeElement;
    if (active !== null && active !== document.body && !root.contains(active)) return;
    root.querySelector<HTMLElement>("textarea, button:not([disabled])")?.focus();
  }, [view, step]);
}
