// Runs inside the page (handed to page.evaluate, so it must not use anything from outside).
// Lists every visible control whose text does not fit: clipped across or down, wrapped
// where the stylesheet keeps it on one line, or sticking out of the box it sits in.
export function findMisfits(scopeSelector) {
  const controlSelector = [
    "button",
    "a[href]",
    "select",
    '[role="tab"]',
    '[role="menuitem"]',
    '[role="menuitemradio"]',
    '[role="option"]',
  ].join(", ");
  const slack = 1;
  const scope = scopeSelector ? document.querySelector(scopeSelector) : document.body;
  if (!scope) return [{ label: scopeSelector, problem: "not on the page" }];

  const shown = (el) => {
    if (el.getClientRects().length === 0) return false;
    const style = getComputedStyle(el);
    return style.visibility !== "hidden" && style.display !== "none";
  };
  const hasBox = (el) => {
    const display = getComputedStyle(el).display;
    return display !== "inline" && display !== "contents" && !(el instanceof SVGElement);
  };
  const labelOf = (el) => {
    const text = (el.innerText ?? el.textContent ?? "").replace(/\s+/g, " ").trim();
    return text || el.getAttribute("aria-label") || el.getAttribute("data-tip") || el.className || el.tagName.toLowerCase();
  };
  const ownText = (el) =>
    [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== "");
  const lineCount = (textNodes) => {
    const tops = new Set();
    for (const node of textNodes) {
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const rect of range.getClientRects()) if (rect.width > 0) tops.add(Math.round(rect.top));
    }
    return tops.size;
  };
  const containerOf = (el) => {
    let parent = el.parentElement;
    while (parent && !hasBox(parent)) parent = parent.parentElement;
    return parent;
  };

  const misfits = [];
  for (const control of scope.querySelectorAll(controlSelector)) {
    if (!shown(control)) continue;
    const label = labelOf(control);
    const report = (problem) => misfits.push({ label, problem });

    for (const el of [control, ...control.querySelectorAll("*")]) {
      if (!shown(el) || !hasBox(el) || (el.innerText ?? "").trim() === "") continue;
      const text = el === control ? label : labelOf(el);
      const where = el === control ? "" : ` (in "${text}")`;
      if (el.scrollWidth > el.clientWidth + slack) report(`text clipped across: needs ${el.scrollWidth}px, has ${el.clientWidth}px${where}`);
      if (el.scrollHeight > el.clientHeight + slack) report(`text clipped down: needs ${el.scrollHeight}px, has ${el.clientHeight}px${where}`);
      const nodes = ownText(el);
      if (nodes.length > 0 && getComputedStyle(el).whiteSpace.startsWith("nowrap") && lineCount(nodes) > 1) {
        report(`text wraps where it must stay on one line${where}`);
      }
    }

    const container = containerOf(control);
    if (container) {
      // A scrolling container may hold more than it shows, but only downwards.
      const style = getComputedStyle(container);
      const scrolls = /auto|scroll/.test(style.overflowY) || /auto|scroll/.test(style.overflowX);
      const inner = control.getBoundingClientRect();
      const outer = container.getBoundingClientRect();
      const out = [];
      if (scrolls) {
        if (container.scrollWidth > container.clientWidth + slack) out.push(`sideways by ${container.scrollWidth - container.clientWidth}px`);
      } else {
        if (inner.left < outer.left - slack) out.push(`left by ${Math.round(outer.left - inner.left)}px`);
        if (inner.right > outer.right + slack) out.push(`right by ${Math.round(inner.right - outer.right)}px`);
        if (inner.top < outer.top - slack) out.push(`top by ${Math.round(outer.top - inner.top)}px`);
        if (inner.bottom > outer.bottom + slack) out.push(`bottom by ${Math.round(inner.bottom - outer.bottom)}px`);
      }
      if (out.length > 0) report(`sticks out of its container (${container.className || container.tagName.toLowerCase()}) ${out.join(", ")}`);
    }
    // A box that clips (and does not scroll) must show the whole control.
    const box = control.getBoundingClientRect();
    for (let up = control.parentElement; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (/auto|scroll/.test(style.overflowY) || /auto|scroll/.test(style.overflowX)) break;
      if (!/hidden|clip/.test(style.overflowY) && !/hidden|clip/.test(style.overflowX)) continue;
      const clip = up.getBoundingClientRect();
      if (box.left < clip.left - slack || box.right > clip.right + slack || box.top < clip.top - slack || box.bottom > clip.bottom + slack) {
        report(`cut off by ${up.className || up.tagName.toLowerCase()}`);
        break;
      }
    }
    if (box.left < -slack || box.right > document.documentElement.clientWidth + slack) report("sticks out of the window");
  }
  return misfits;
}

// Runs inside the page: every pair of visible text runs of different elements that overlap on screen,
// such as a row of buttons drawn over the title below it.
export function findOverlaps(scopeSelector) {
  const scope = scopeSelector ? document.querySelector(scopeSelector) : document.body;
  if (!scope) return [{ label: scopeSelector, problem: "not on the page" }];
  const slack = 2;
  const runs = [];
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const owner = node.parentElement;
    if (!owner || node.textContent.trim() === "") continue;
    const style = getComputedStyle(owner);
    if (style.visibility === "hidden" || Number(style.opacity) === 0) continue;
    if (owner.closest("textarea, [aria-hidden='true'], .tipPill")) continue;
    // what a scrolling or clipping box hides is not on screen
    let view = { left: -Infinity, top: -Infinity, right: Infinity, bottom: Infinity };
    for (let up = owner; up && up !== document.documentElement; up = up.parentElement) {
      if (getComputedStyle(up).overflow === "visible") continue;
      const box = up.getBoundingClientRect();
      view = {
        left: Math.max(view.left, box.left),
        top: Math.max(view.top, box.top),
        right: Math.min(view.right, box.right),
        bottom: Math.min(view.bottom, box.bottom),
      };
    }
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      const rect = { left: Math.max(r.left, view.left), top: Math.max(r.top, view.top), right: Math.min(r.right, view.right), bottom: Math.min(r.bottom, view.bottom) };
      if (rect.right > rect.left && rect.bottom > rect.top) runs.push({ owner, rect, text: node.textContent.trim().slice(0, 40) });
    }
  }
  // Text under a layer drawn above it (a dialog, a menu, the tour) is covered, not overlapped.
  const layerOf = (el) => el.closest(".menu, [role='dialog'], [role='menu'], .workingOverlay, .welcomeTourBackdrop");
  const overlaps = [];
  for (let i = 0; i < runs.length; i++) {
    for (let j = i + 1; j < runs.length; j++) {
      const a = runs[i];
      const b = runs[j];
      if (a.owner === b.owner || layerOf(a.owner) !== layerOf(b.owner)) continue;
      const across = Math.min(a.rect.right, b.rect.right) - Math.max(a.rect.left, b.rect.left);
      const down = Math.min(a.rect.bottom, b.rect.bottom) - Math.max(a.rect.top, b.rect.top);
      if (across > slack && down > slack) overlaps.push({ label: a.text, problem: `overlaps "${b.text}" by ${Math.round(across)}x${Math.round(down)}px` });
    }
  }
  return overlaps;
}
