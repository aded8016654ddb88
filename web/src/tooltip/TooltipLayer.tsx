import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { choosePlacement, pillPosition, tooltipDelay, type Placement, type TipRect } from "./placement";

interface TooltipState {
  text: string;
  rect: TipRect;
  placement: Placement;
  wrap: boolean;
}

function tipElementOf(target: EventTarget | null): Element | null {
  return target instanceof Element ? target.closest("[data-tip]") : null;
}

// a control whose menu is open keeps quiet: its tip would cover the menu's first items
const popupOpen = (element: Element) => element.getAttribute("aria-expanded") === "true";

/** One tooltip for every element with "data-tip", in every window. */
export function TooltipLayer() {
  const [tip, setTip] = useState<TooltipState | null>(null);
  const [viewport, setViewport] = useState({ width: window.innerWidth, height: window.innerHeight });

  useEffect(() => {
    let current: Element | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let shown = false;
    // Focus that a press gave (or gives back when the window is shown again) is no keyboard focus: it opens
    // no tip, or a pressed button would wear its tip until the next pointer move, even across a hide.
    let pointerFocus = false;
    // A shown tip follows its element's text, e.g. the theme button's after a switch, and goes when the
    // element opens its menu.
    const retext = new MutationObserver(() => {
      if (!shown || !current) return;
      const text = current.getAttribute("data-tip");
      if (!text || popupOpen(current)) close();
      else setTip((tip) => (tip && tip.text !== text ? { ...tip, text } : tip));
    });

    const clearTimer = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    };
    const close = () => {
      retext.disconnect();
      current = null;
      clearTimer();
      shown = false;
      setTip(null);
    };
    const open = (element: Element) => {
      const text = element.getAttribute("data-tip");
      if (!text || popupOpen(element)) return;
      const box = element.getBoundingClientRect();
      const rect = { top: box.top, bottom: box.bottom, left: box.left, width: box.width };
      shown = true;
      retext.disconnect();
      retext.observe(element, { attributes: true, attributeFilter: ["data-tip", "aria-expanded"] });
      setViewport({ width: window.innerWidth, height: window.innerHeight });
      setTip({ text, rect, placement: choosePlacement(rect), wrap: element.classList.contains("tt-wrap") });
    };

    const onPointerOver = (event: Event) => {
      const element = tipElementOf(event.target);
      if (!element || element === current) return;
      current = element;
      clearTimer();
      if (shown) {
        shown = false;
        setTip(null);
      }
      timer = setTimeout(() => {
        timer = undefined;
        if (current === element && element.isConnected) open(element);
      }, tooltipDelay);
    };
    const onPointerOut = (event: Event) => {
      if (current && tipElementOf((event as PointerEvent).relatedTarget) !== current) close();
    };
    const onFocusIn = (event: Event) => {
      const element = tipElementOf(event.target);
      if (!element || element === current || pointerFocus) return;
      current = element;
      clearTimer();
      open(element);
    };
    const onFocusOut = (event: Event) => {
      if (tipElementOf(event.target) === current) close();
    };
    const onDismiss = () => {
      if (current || shown) close();
    };
    const onPress = () => {
      pointerFocus = true;
      onDismiss();
    };
    const onKey = () => {
      pointerFocus = false;
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") onDismiss();
    };

    document.addEventListener("pointerover", onPointerOver, true);
    document.addEventListener("pointerout", onPointerOut, true);
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("focusout", onFocusOut);
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("scroll", onDismiss, true);
    // A window that hides or goes to the background takes its tip with it.
    window.addEventListener("blur", onDismiss);
    return () => {
      clearTimer();
      retext.disconnect();
      document.removeEventListener("pointerover", onPointerOver, true);
      document.removeEventListener("pointerout", onPointerOut, true);
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("focusout", onFocusOut);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("scroll", onDismiss, true);
      window.removeEventListener("blur", onDismiss);
    };
  }, []);

  if (!tip) return null;
  const position = pillPosition(tip.rect, tip.placement, viewport.width, viewport.height);
  return createPortal(
    <div className={tip.wrap ? "tipPill wrap" : "tipPill"} role="tooltip" style={position}>
      {tip.text}
    </div>,
    document.body,
  );
}
