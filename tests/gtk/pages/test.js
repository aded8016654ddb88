// The page every window loads in the host tests. It asks the back end which scenario runs, plays its part
// for its own window and reports what it saw through the "report" command.
const bridge = window.__TAVIMORE_INTERNALS__;
const label = bridge.currentWindow.label;
const report = (what, value) => bridge.invoke("report", { what, value: value === undefined ? null : value });

// Listened to before anything is awaited: an event sent before the page loaded must still arrive.
bridge.listen("early", (event) => report("early", event.payload));

const scenarios = {
  // The test drives the back end itself; the pages only have to be there.
  async idle() {},

  async bridge() {
    await report("label", label);
    if (label !== "main") return;
    const tricky = "quote \" back \\ </script> ${x} \u2028 é ✓";
    await report("echo", await bridge.invoke("echo", { text: tricky }));
    try {
      await bridge.invoke("fails", {});
      await report("fails", "resolved");
    } catch (error) {
      await report("fails", String(error));
    }
    try {
      await bridge.invoke("plugin:window|show", {});
      await report("acl", "resolved");
    } catch (error) {
      await report("acl", String(error));
    }
    await bridge.listen("ping", (event) => report("ping", event.payload));
    await report("listening", true);
  },

  // Main says when its document was ready; a hidden window says when its page began to load, and answers
  // once it is shown.
  async late() {
    const [navigation] = performance.getEntriesByType("navigation");
    if (label === "main") return report("ready-at", performance.timeOrigin + navigation.domContentLoadedEventEnd);
    if (label !== "voice") return;
    await bridge.listen("ping", () => report("ping", label));
    await report("started-at", performance.timeOrigin);
  },

  // The program closes its pages as it ends: main says so from its before-unload listener, and the capture
  // overlay (a web process of its own) holds its listener ten minutes.
  async closing() {
    if (label === "capture_overlay") {
      window.addEventListener("beforeunload", () => {
        const until = Date.now() + 600000;
        while (Date.now() < until);
      });
    } else if (label === "main") {
      window.addEventListener("beforeunload", () => void report("closing", label));
    } else {
      return;
    }
    await report("listening", label);
  },

  async storage(params) {
    if (label === "voice") {
      await bridge.listen("read", () => report("voice-read", localStorage.getItem("shared")));
      await report("listening", true);
      return;
    }
    if (label !== "main") return;
    await report("before", localStorage.getItem("shared"));
    localStorage.setItem("shared", params.token);
    await report("written", params.token);
  },

  async csp() {
    if (label !== "main") return;
    window.__insertedRan = false;
    const script = document.createElement("script");
    script.textContent = "window.__insertedRan = true;";
    document.head.appendChild(script);
    let evalBlocked = false;
    try {
      eval("1");
    } catch (error) {
      evalBlocked = error instanceof EvalError;
    }
    const response = await fetch("/index.html");
    await report("csp", {
      pageInline: window.__pageInline === true,
      insertedRan: window.__insertedRan,
      evalBlocked,
      header: response.headers.get("content-security-policy"),
    });
  },

  async navigation(params) {
    if (label !== "main") return;
    await bridge.listen("ping", () => report("still-here", location.href));
    const opened = window.open(params.url + "/popup");
    location.href = params.url + "/page";
    await report("navigated", { href: location.href, opened: opened !== null });
  },
};

bridge.invoke("scenario", {}).then(async ({ name, params }) => {
  try {
    await scenarios[name](params);
  } catch (error) {
    await report("page-error", String(error));
  }
});
