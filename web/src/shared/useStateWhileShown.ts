import { type Dispatch, type SetStateAction, useCallback, useEffect, useRef, useState } from "react";

// A copy's save that takes longer than this (a stalled back end) no longer holds what the window shows.
const heldDrawMs = 1_000;
let holds = 0;
let heldUntil = 0;
const waiting = new Set<() => void>();

function drawWaiting(): void {
  const shows = [...waiting];
  waiting.clear();
  for (const show of shows) show();
}

function holding(): boolean {
  return holds > 0 && Date.now() < heldUntil;
}

/**
 * Runs work whose changes of state are drawn once, together, when it ends (or after heldDrawMs). A copy
 * changes the input, the history, the status and the activity in steps a round trip apart; drawn one by one,
 * each step repaints the window again.
 */
export async function drawnOnceAfter<T>(work: () => Promise<T>): Promise<T> {
  holds += 1;
  heldUntil = Date.now() + heldDrawMs;
  const bound = setTimeout(drawWaiting, heldDrawMs);
  try {
    return await work();
  } finally {
    clearTimeout(bound);
    holds -= 1;
    if (holds === 0) drawWaiting();
  }
}

/** A write to the page that React does not make (a text area's value) waits, like held state, for the held
 * changes to be drawn, so that a copy is drawn in one frame; with nothing held it is made at once. */
export function whenHeldDrawn(write: () => void): void {
  if (holding()) waiting.add(write);
  else write();
}

/**
 * State whose changes wait while the page is hidden (its window put away) and are drawn once it shows again.
 * A hidden main window still hears every copy; drawing it again for each one only makes garbage that the web
 * engine's quick collections keep, so its memory would climb with use. Changes made inside drawnOnceAfter wait
 * for its end.
 */
export function useStateWhileShown<T>(initial: T): [T, Dispatch<SetStateAction<T>>] {
  const [shown, setShown] = useState(initial);
  const latest = useRef(initial);
  const held = useRef(false);

  const show = useCallback(() => {
    if (document.hidden || !held.current) return;
    held.current = false;
    setShown(latest.current);
  }, []);

  const set = useCallback(
    (update: SetStateAction<T>) => {
      latest.current = typeof update === "function" ? (update as (previous: T) => T)(latest.current) : update;
      if (document.hidden || holding()) {
        held.current = true;
        if (!document.hidden) waiting.add(show);
        return;
      }
      setShown(latest.current);
    },
    [show],
  );

  useEffect(() => {
    document.addEventListener("visibilitychange", show);
    return () => {
      document.removeEventListener("visibilitychange", show);
      waiting.delete(show);
    };
  }, [show]);

  return [shown, set];
}
