// Injected into every page before its own scripts run. It is the only way a page reaches the back end.
(function () {
  "use strict";
  const label = __TAVIMORE_LABEL__;
  const transport = __TAVIMORE_TRANSPORT__;
  let nextCallId = 1;
  let nextListenerId = 1;
  const listeners = new Map();
  // Calls not answered yet: the host waits for them before it shows a window, as one of them may resize it.
  const unanswered = new Set();

  function toBase64(data) {
    const bytes = data instanceof ArrayBuffer ? new Uint8Array(data) : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function invoke(cmd, args) {
    const message = { id: nextCallId++, cmd: String(cmd) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) message.bytes = toBase64(args);
    else message.args = args === undefined ? {} : args;
    const call = Promise.resolve()
      .then(() => transport(message))
      .then(
        (reply) => {
          if (reply && reply.ok === true) return reply.value === undefined ? null : reply.value;
          throw reply && typeof reply.error === "string" ? reply.error : "invalid reply from the back end";
        },
        (error) => {
          throw typeof error === "string" ? error : String((error && error.message) || error);
        },
      );
    const answered = call.then(
      () => unanswered.delete(answered),
      () => unanswered.delete(answered),
    );
    unanswered.add(answered);
    return call;
  }

  function deliver(message) {
    for (const [id, entry] of Array.from(listeners)) {
      if (entry.event !== message.event) continue;
      if (entry.target !== undefined && entry.target !== message.target) continue;
      if (entry.once) listeners.delete(id);
      try {
        entry.handler({ event: message.event, id: message.id, payload: message.payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  function addListener(event, handler, options, once) {
    const id = nextListenerId++;
    const target = options && typeof options.target === "string" ? options.target : undefined;
    listeners.set(id, { event: String(event), handler, target, once });
    return Promise.resolve(() => {
      listeners.delete(id);
    });
  }

  // The desktop host holds a key or a click until the page has taken the presses of the other kind before it:
  // keys and clicks reach the page each on a queue of their own, and one that overtook the other would change
  // where the focus is for the rest.
  const taken = { keys: 0, clicks: 0 };
  let awaited = null;
  const count = (kind) => {
    taken[kind]++;
    if (awaited !== null && taken.keys >= awaited.keys && taken.clicks >= awaited.clicks) awaited.resolve();
  };
  // A click is a pointerdown (the only sign of a click on a disabled button), or a mousedown without one (a
  // second button pressed while another is down).
  let pointerWithoutMouse = false;
  window.addEventListener("keydown", () => count("keys"), true);
  window.addEventListener(
    "pointerdown",
    () => {
      pointerWithoutMouse = true;
      count("clicks");
    },
    true,
  );
  window.addEventListener(
    "mousedown",
    () => {
      if (!pointerWithoutMouse) count("clicks");
      pointerWithoutMouse = false;
    },
    true,
  );
  function whenInputTaken(keys, clicks) {
    if (awaited !== null) awaited.resolve(); // the host waits for one press at a time
    if (taken.keys >= keys && taken.clicks >= clicks) return Promise.resolve();
    return new Promise((resolve) => {
      awaited = {
        keys,
        clicks,
        resolve: () => {
          awaited = null;
          resolve();
        },
      };
    });
  }

  const payloadOf = (payload) => (payload === undefined ? null : payload);
  const internals = Object.freeze({
    invoke,
    listen: (event, handler, options) => addListener(event, handler, options, false),
    once: (event, handler, options) => addListener(event, handler, options, true),
    emit: (event, payload) => invoke("plugin:event|emit", { event, payload: payloadOf(payload) }).then(() => undefined),
    emitTo: (target, event, payload) =>
      invoke("plugin:event|emit_to", { target, event, payload: payloadOf(payload) }).then(() => undefined),
    currentWindow: Object.freeze({ label }),
  });
  const fixed = { enumerable: false, configurable: false, writable: false };
  Object.defineProperty(window, "__TAVIMORE_INTERNALS__", Object.assign({ value: internals }, fixed));
  Object.defineProperty(window, "__TAVIMORE_DELIVER__", Object.assign({ value: deliver }, fixed));
  Object.defineProperty(window, "__TAVIMORE_INPUT_TAKEN__", Object.assign({ value: whenInputTaken }, fixed));
  Object.defineProperty(window, "__TAVIMORE_ANSWERED__", Object.assign({ value: () => Promise.all(Array.from(unanswered)) }, fixed));
})();
