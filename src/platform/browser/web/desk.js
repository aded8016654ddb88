// The desk: every window's page in a frame, shown while its window is visible, front window first. Its
// one event stream carries every window's events; each framed page attaches to it when its bridge loads.
// On the simulated desktop it also offers the tray menu and a close button per window, as a desktop would.
(function () {
  "use strict";
  const kHeldLimit = 1000;
  const held = new Map();
  const pages = new Map();
  const frames = new Map();

  const desk = Object.freeze({
    attach(label, deliver) {
      pages.set(label, deliver);
      const waiting = held.get(label) || [];
      held.delete(label);
      for (const message of waiting) hand(label, message);
    },
  });
  Object.defineProperty(window, "__TAVIMORE_DESK__", { value: desk, enumerable: false, configurable: false, writable: false });

  function hand(label, message) {
    const deliver = pages.get(label);
    if (deliver) {
      try {
        deliver(message);
      } catch (error) {
        console.error(error);
      }
      return;
    }
    const list = held.get(label) || [];
    list.push(message);
    if (list.length > kHeldLimit) list.shift();
    held.set(label, list);
  }

  const stage = document.getElementById("stage");
  const empty = document.getElementById("empty");
  const tray = document.getElementById("tray");

  // The simulated desktop's side of things; absent (404) on any other desktop.
  function control(verb, body) {
    return fetch("/__control/" + verb, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body || {}),
      credentials: "same-origin",
    }).then((response) => (response.ok ? response.json() : null));
  }

  function showTray() {
    control("list_tray_items")
      .then((answer) => {
        const menu = answer && answer.ok && answer.value.exists ? answer.value : null;
        tray.hidden = !menu;
        if (!menu) return;
        tray.title = menu.tooltip;
        tray.replaceChildren(
          ...menu.items.map((item) => {
            const button = document.createElement("button");
            button.textContent = item.label;
            button.dataset.id = item.id;
            button.addEventListener("click", () => control("choose_tray_item", { id: item.id }));
            return button;
          }),
        );
      })
      .catch(() => {
        tray.hidden = true;
      });
  }

  function layout(windows) {
    for (const view of windows) {
      let entry = frames.get(view.label);
      if (!entry) {
        const card = document.createElement("section");
        card.className = "window";
        card.dataset.label = view.label;
        const header = document.createElement("header");
        const title = document.createElement("span");
        const close = document.createElement("button");
        close.textContent = "\u00d7";
        close.title = "Close";
        close.addEventListener("click", () => control("raise_window_event", { window: view.label, event: "close-requested" }));
        header.append(title, close);
        const frame = document.createElement("iframe");
        frame.src = "/" + view.url;
        card.append(header, frame);
        stage.append(card);
        entry = { card, title, frame };
        frames.set(view.label, entry);
      }
      entry.title.textContent = view.title;
      entry.frame.title = view.title;
      entry.frame.style.width = Math.round(view.logicalWidth) + "px";
      entry.frame.style.height = Math.round(view.logicalHeight) + "px";
      entry.card.hidden = !view.visible;
      entry.card.style.order = view.visible ? String(view.front) : "0";
      entry.card.classList.toggle("focused", view.focused === true);
    }
    empty.hidden = windows.some((view) => view.visible);
    // As a desktop does: the focused window's page gets the keyboard focus (its page sees "focus"), and a
    // page whose window lost it sees "blur".
    for (const view of windows) {
      const frame = frames.get(view.label).frame;
      const holds = document.activeElement === frame;
      if (view.visible && view.focused === true && !holds) frame.focus();
      else if (view.focused !== true && holds) frame.blur();
    }
  }

  const source = new EventSource("/__tavimore/events?desk=1");
  source.addEventListener("deliver", (event) => {
    const delivery = JSON.parse(event.data);
    hand(delivery.window, delivery.message);
  });
  source.addEventListener("windows", (event) => {
    layout(JSON.parse(event.data));
    showTray();
  });
})();
