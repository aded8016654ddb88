import { useId, useLayoutEffect, useRef, type RefObject } from "react";

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

/** The controls of `root` that Tab stops at, in document order. */
export function tabStops(root: Element): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(focusableSelector)).filter(
    (element) => element.getClientRects().length > 0 && !element.closest("[inert]"),
  );
}

// Open modals, newest last: only the newest one holds the keyboard (a confirm over the settings picker).
const openModals: HTMLElement[] = [];
const topmost = (element: HTMLElement) => openModals[openModals.length - 1] === element;

export interface ModalOptions {
  open: boolean;
  /** Escape's answer; the key goes no further, so it never hides the window. */
  onEscape: () => void;
  /** The control that takes the focus on opening; the first control otherwise. */
  initialFocus?: RefObject<HTMLElement | null>;
}

export interface Modal<T extends HTMLElement> {
  ref: RefObject<T | null>;
  /** The id the dialog's title element carries. */
  titleId: string;
  /** What a modal dialog element carries: its role, modality and the name its title gives it. */
  dialogProps: { role: "dialog"; "aria-modal": true; "aria-labelledby": string; tabIndex: -1 };
}

/**
 * Makes the element behind `ref` a modal dialog while `open`: Tab and Shift+Tab go round its own
 * controls, focus that strays outside is brought back, Escape answers `onEscape`, and on closing the focus
 * returns to the control that had it when the dialog opened.
 */
export function useModal<T extends HTMLElement = HTMLDivElement>({ open, onEscape, initialFocus }: ModalOptions): Modal<T> {
  const ref = useRef<T | null>(null);
  const titleId = useId();
  const latest = useRef({ onEscape, initialFocus });
  latest.current = { onEscape, initialFocus };

  // before the dialog's first paint, not after it: a key pressed as the dialog appears is already the dialog's
  useLayoutEffect(() => {
    const root = ref.current;
    if (!open || !root) return undefined;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    openModals.push(root);
    const first = () => latest.current.initialFocus?.current ?? tabStops(root)[0] ?? root;
    const settle = () => {
      if (!root.contains(document.activeElement)) first().focus({ preventScroll: true });
    };
    settle();
    // a dialog that shows itself only once measured (the tour's card) takes the focus a frame later
    const frame = requestAnimationFrame(settle);

    // capture phase on the window: ahead of every other key handler of the page
    const onKey = (event: KeyboardEvent) => {
      if (!topmost(root)) return;
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopImmediatePropagation();
        latest.current.onEscape();
        return;
      }
      if (event.key !== "Tab" || event.ctrlKey || event.altKey || event.metaKey) return;
      const stops = tabStops(root);
      if (stops.length === 0) {
        event.preventDefault();
        return;
      }
      const at = stops.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at < 0 || at === stops.length - 1 ? 0 : at + 1;
      event.preventDefault();
      stops[next].focus();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (topmost(root) && event.target instanceof Node && !root.contains(event.target)) first().focus({ preventScroll: true });
    };
    window.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn);
      openModals.splice(openModals.indexOf(root), 1);
      if (opener?.isConnected) opener.focus({ preventScroll: true });
    };
  }, [open]);

  return { ref, titleId, dialogProps: { role: "dialog", "aria-modal": true, "aria-labelledby": titleId, tabIndex: -1 } };
}
