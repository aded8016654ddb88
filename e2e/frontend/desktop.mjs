// A stand-in for the desktop shell: the internals object its pages find, answering commands from a table
// and letting the test deliver the back end's events. Handed to `addInitScript` with its options, so it
// runs in the page before the page's own scripts and must not use anything from outside.
//
// Options: `label` (the window), `answers` (command → value; { $throw: text } rejects, { $hold: true }
// answers only when the test calls `release`, { $sequence: [...] } answers each in turn, the last one
// after that), `strict` (an unlisted command rejects; otherwise it answers null). Like the desktop, it keeps
// what the page writes to the clipboard: an unlisted "read_clipboard_snapshot" reads that back.
export function installDesktop({ label, answers, strict = false }) {
  const listeners = [];
  const held = [];
  const served = new Map();
  const desktop = {
    answers: { ...answers },
    calls: [],
    clipboard: undefined,
    size: undefined,
    deliver(event, payload) {
      for (const l of [...listeners]) if (l.event === event) l.handler({ event, id: 1, payload });
    },
    listening: (event) => listeners.some((l) => l.event === event),
    release(value) {
      for (const resolve of held.splice(0)) resolve(value);
    },
  };
  const answer = async (cmd) => {
    if (cmd === "read_clipboard_snapshot" && !(cmd in desktop.answers) && desktop.clipboard !== undefined) return { text: desktop.clipboard };
    if (!(cmd in desktop.answers)) {
      if (strict) throw `stand-in desktop: unexpected command ${cmd}`;
      return null;
    }
    const value = desktop.answers[cmd];
    if (value && typeof value === "object" && "$throw" in value) throw value.$throw;
    if (value && typeof value === "object" && value.$hold) return new Promise((resolve) => held.push(resolve));
    if (value && typeof value === "object" && Array.isArray(value.$sequence)) {
      const index = served.get(cmd) ?? 0;
      served.set(cmd, index + 1);
      return value.$sequence[Math.min(index, value.$sequence.length - 1)];
    }
    return value;
  };
  const add = (event, handler) => {
    const entry = { event, handler };
    listeners.push(entry);
    return Promise.resolve(() => listeners.splice(listeners.indexOf(entry), 1));
  };
  Object.defineProperty(window, "__e2eDesktop", { value: desktop });
  Object.defineProperty(window, "__TAVIMORE_INTERNALS__", {
    value: Object.freeze({
      invoke: async (cmd, args = {}) => {
        desktop.calls.push({ cmd, args });
        if (/_resize$|^voice_set_size$/.test(cmd)) desktop.size = { width: args.width, height: args.height };
        if (cmd === "write_clipboard") desktop.clipboard = args.text;
        return answer(cmd);
      },
      listen: add,
      once: add,
      emit: async (event, payload) => desktop.deliver(event, payload),
      emitTo: async (_label, event, payload) => desktop.deliver(event, payload),
      currentWindow: Object.freeze({ label }),
    }),
  });
}

/**
 * Delivers a back-end event to the page once the page listens for it, as the desktop shows a window only
 * after its page has loaded (a page still loading its language would miss it).
 */
export async function deliver(page, event, payload) {
  await page.waitForFunction((name) => window.__e2eDesktop.listening(name), event);
  await page.evaluate(([name, value]) => window.__e2eDesktop.deliver(name, value), [event, payload]);
}

/** Changes the settings the page has stored, as the main window does when the user changes them. */
export function patchStoredSettings(page, patch) {
  return page.evaluate((changes) => {
    const stored = JSON.parse(localStorage.getItem("tavimore:settings") ?? "{}");
    localStorage.setItem("tavimore:settings", JSON.stringify({ ...stored, ...changes }));
  }, patch);
}
