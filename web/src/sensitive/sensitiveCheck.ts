import { useEffect, useMemo, useState } from "react";
import { looksSensitiveText } from "./sensitive";
import type { CheckReply, CheckRequest } from "./sensitiveWorker";

// Texts up to this length are checked at once (a few milliseconds in the web view); longer ones in a worker,
// since the whole table over 1 MiB takes most of a second there.
const mainThreadLimit = 8 * 1024;
// A long text is checked once typing pauses for this long, not at every keystroke.
export const typingPauseMs = 150;

interface Waiting {
  text: string;
  resolve: (sensitive: boolean) => void;
}

const waiting = new Map<number, Waiting>();
let nextId = 0;
let worker: Worker | null | undefined;

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    const started = new Worker(new URL("./sensitiveWorker.ts", import.meta.url), { type: "module" });
    started.addEventListener("message", (event: MessageEvent<CheckReply>) => {
      waiting.get(event.data.id)?.resolve(event.data.sensitive);
      waiting.delete(event.data.id);
    });
    // A worker that cannot run leaves every check to this thread, the ones in flight included.
    started.addEventListener("error", () => {
      worker = null;
      started.terminate();
      for (const { text, resolve } of waiting.values()) resolve(looksSensitiveText(text));
      waiting.clear();
    });
    return started;
  } catch {
    return null;
  }
}

/**
 * The same verdict as looksSensitiveText: at once for a short text, later for a long one, computed off this
 * thread where a worker can run.
 */
export function checkSensitive(text: string): boolean | Promise<boolean> {
  if (text.length <= mainThreadLimit) return looksSensitiveText(text);
  if (worker === undefined) worker = startWorker();
  if (worker === null) return looksSensitiveText(text);
  const id = nextId++;
  const answer = new Promise<boolean>((resolve) => waiting.set(id, { text, resolve }));
  const request: CheckRequest = { id, text };
  worker.postMessage(request);
  return answer;
}

/**
 * The verdict for a text being typed: at once for short texts; for long ones after a pause in typing, keeping
 * the last verdict until the new one arrives.
 */
export function useSensitiveVerdict(text: string): boolean {
  const quick = text.length <= mainThreadLimit;
  const immediate = useMemo(() => (quick ? looksSensitiveText(text) : undefined), [quick, text]);
  const [checked, setChecked] = useState(false);
  useEffect(() => {
    if (quick) return;
    let current = true;
    const timer = setTimeout(() => {
      void Promise.resolve(checkSensitive(text)).then((sensitive) => {
        if (current) setChecked(sensitive);
      });
    }, typingPauseMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [quick, text]);
  return immediate ?? checked;
}
