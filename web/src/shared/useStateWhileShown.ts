import { type Dispatch, type SetStateAction, useCallback, useEffect, useRef, useState } from "react";

/**
 * State whose changes wait while the page is hidden (its window put away) and are drawn once it shows again.
 * A hidden main window still hears every copy; drawing it again for each one only makes garbage that the
 * web engine's quick collections keep, so its memory would climb with use.
 */
export function useStateWhileShown<T>(initial: T): [T, Dispatch<SetStateAction<T>>] {
  const [shown, setShown] = useState(initial);
  const latest = useRef(initial);
  const held = useRef(false);

  const set = useCallback((update: SetStateAction<T>) => {
    latest.current = typeof update === "function" ? (update as (previous: T) => T)(latest.current) : update;
    if (document.hidden) {
      held.current = true;
      return;
    }
    setShown(latest.current);
  }, []);

  useEffect(() => {
    const onVisibility = () => {
      if (document.hidden || !held.current) return;
      held.current = false;
      setShown(latest.current);
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);

  return [shown, set];
}
