import { useCallback, useEffect, useRef } from "react";
import { typingPauseMs } from "../../sensitive/sensitiveCheck";
import { takeFieldTyping } from "../../shared/fieldTyping";
import { useStateWhileShown, whenHeldDrawn } from "../../shared/useStateWhileShown";

/**
 * The main input's text. While the user types, the text area holds it: whatever acts on the text reads it from
 * there when it runs (readInput), so nothing ever misses the last keystroke. The panel's copy (input) follows
 * once typing pauses, since drawing the whole panel again at every keystroke is what made typing cost; whether
 * it is empty follows at once. Text set from elsewhere (a copy, a history card, clearing) is read at once; it is
 * drawn with the other changes a copy holds (whenHeldDrawn), and the panel's copy waits while the window is
 * hidden (useStateWhileShown).
 */
export function useMainInput() {
  const [input, setCommitted] = useStateWhileShown("");
  const [inputEmpty, setInputEmpty] = useStateWhileShown(true);
  const committed = useRef("");
  const area = useRef<HTMLTextAreaElement | null>(null);
  const pending = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(pending.current), []);

  const commit = useCallback((text: string) => {
    clearTimeout(pending.current);
    pending.current = undefined;
    committed.current = text;
    setCommitted(text);
    setInputEmpty(text === "");
  }, []);
  // The text area is behind the set text until a copy's other changes are drawn with it.
  const areaBehind = useRef(false);
  const readInput = useCallback(
    () => (areaBehind.current ? committed.current : (area.current?.value ?? committed.current)),
    [],
  );
  const setInput = useCallback(
    (text: string) => {
      commit(text);
      areaBehind.current = true;
      whenHeldDrawn(() => {
        if (!areaBehind.current) return;
        areaBehind.current = false;
        if (area.current) area.current.value = committed.current;
      });
    },
    [commit],
  );
  // Its length is known without building the text. What is typed comes after a text still waiting to be
  // written, so that text is dropped.
  const typed = useCallback(
    (element: HTMLTextAreaElement) => {
      areaBehind.current = false;
      if (element.textLength === 0) return commit("");
      setInputEmpty(false);
      clearTimeout(pending.current);
      pending.current = setTimeout(() => commit(readInput()), typingPauseMs);
    },
    [commit, readInput],
  );
  // The text area comes and goes with its section: it starts with the text, and leaves with what was typed.
  const attachArea = useCallback(
    (element: HTMLTextAreaElement | null) => {
      if (element) {
        element.value = committed.current;
        takeFieldTyping(element, typed);
      } else if (area.current && pending.current !== undefined) commit(area.current.value);
      area.current = element;
    },
    [commit, typed],
  );
  return { input, inputEmpty, setInput, readInput, attachArea };
}
