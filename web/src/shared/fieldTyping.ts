/**
 * Typing that only the field typed in sees. A key makes about eight events in a text field, and every one
 * reached the page's listeners (React listens for all of them at its root): in the web view that was about a
 * quarter of what a key cost. A field that takes its own typing is handed its input events directly, and its
 * typing events stop at the window. Keys that others act on (Tab, Enter, Escape, Up and Down, anything with
 * Ctrl, Alt or Meta) go through as before; what listens on the window as events go down (the bridge's count of
 * keys, a dialog's hold on Tab) still sees every one.
 */
import { useLayoutEffect, useRef, type RefObject } from "react";

type TextField = HTMLInputElement | HTMLTextAreaElement;

const takers = new WeakMap<EventTarget, (field: TextField) => void>();

// What a key makes in a text field after its keydown.
const typingEvents = ["keypress", "beforeinput", "textInput", "input", "keyup"] as const;
const editingKeys = new Set(["Backspace", "Delete", "ArrowLeft", "ArrowRight", "Home", "End"]);

function onlyEdits(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.key.length === 1 || editingKeys.has(event.key);
}

let started = false;

/** Called before the page's own listeners are added, so that the selection's changes reach none of them. */
export function startFieldTyping(): void {
  if (started) return;
  started = true;
  window.addEventListener(
    "keydown",
    (event) => {
      if (event.target !== null && takers.has(event.target) && onlyEdits(event)) event.stopPropagation();
    },
    true,
  );
  for (const type of typingEvents) {
    window.addEventListener(
      type,
      (event) => {
        const take = event.target === null ? undefined : takers.get(event.target);
        if (!take) return;
        event.stopPropagation();
        if (event.type === "input") take(event.target as TextField);
      },
      true,
    );
  }
  document.addEventListener(
    "selectionchange",
    (event) => {
      if (document.activeElement !== null && takers.has(document.activeElement)) event.stopImmediatePropagation();
    },
    true,
  );
}

/** `field` takes its own typing: `onInput` gets it at each change of its text. Returns the undoing. */
export function takeFieldTyping<F extends TextField>(field: F, onInput: (field: F) => void): () => void {
  startFieldTyping();
  takers.set(field, onInput as (field: TextField) => void);
  return () => void takers.delete(field);
}

/** The field of `field` takes its own typing while the component lives; `onInput` may change at each render. */
export function useFieldTyping<F extends TextField>(field: RefObject<F | null>, onInput: (field: F) => void): void {
  const latest = useRef(onInput);
  latest.current = onInput;
  useLayoutEffect(
    () => (field.current ? takeFieldTyping(field.current, (typed) => latest.current(typed)) : undefined),
    [field],
  );
}
