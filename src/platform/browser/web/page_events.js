// Hands the back end's events to this page's bridge. Inside our desk page the desk's one event stream
// serves every window (a browser keeps only a few connections open per host); alone, the page opens its own.
(function () {
  "use strict";
  const label = __TAVIMORE_LABEL__;
  const deliver = window.__TAVIMORE_DELIVER__;
  if (typeof deliver !== "function") return;
  let desk = null;
  try {
    if (window.parent !== window) desk = window.parent.__TAVIMORE_DESK__ || null;
  } catch (error) {
    desk = null;
  }
  if (desk) {
    desk.attach(label, deliver);
    return;
  }
  const source = new EventSource(__TAVIMORE_EVENTS_URL__);
  source.addEventListener("deliver", (event) => {
    let delivery;
    try {
      delivery = JSON.parse(event.data);
    } catch (error) {
      console.error(error);
      return;
    }
    if (delivery && delivery.window === label) deliver(delivery.message);
  });
})();
