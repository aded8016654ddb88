// What a keyboard or low-vision user needs to see of the controls, judged in each state of each view, in
// every colour theme and mode:
// - focus mark: each control that Tab reaches is shot focused, unfocused and under the pointer; the pixels
//   that focus changes at 3:1 or more must cover at least a 2 px band round the control, and hover alone
//   must not show them;
// - control edges: text fields, selects, text areas, icon buttons and switches must stand out at 3:1 from
//   what lies behind them, by their border or by their fill.
import { decodePng } from "./png.mjs";

const tabLimit = 300;
// A focus mark reaches past the control by its outline and offset; the shot takes this much round it.
const shotMargin = 6;
const minContrast = 3;
// Share of a 2 px band round the control's rounded outline that must reach the minimum contrast: the
// band's smoothed edges fall short of it, and a scrolling pane may cut off one side. A 1 px line round
// the control, or a change of fill alone, stays well below it.
const markShare = 0.7;

// Runs in the page: colour arithmetic, what lies behind an element, and the checks that need only styles.
function installHelpers() {
  if (window.__seen) return;
  // tips that focus and hover bring would count as part of the mark
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(".tipPill { visibility: hidden !important; }");
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];

  const probe = new OffscreenCanvas(1, 1).getContext("2d", { willReadFrequently: true });
  const parse = (css) => {
    let m = css.match(/^rgba?\(([^)]+)\)$/);
    if (m) {
      const [r, g, b, a = 1] = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
      return [r, g, b, a];
    }
    m = css.match(/^color\(srgb ([^)]+)\)$/);
    if (m) {
      const [r, g, b, a = 1] = m[1].split(/[\s/]+/).filter(Boolean).map(Number);
      return [r * 255, g * 255, b * 255, a];
    }
    probe.clearRect(0, 0, 1, 1);
    probe.fillStyle = css;
    probe.fillRect(0, 0, 1, 1);
    const d = probe.getImageData(0, 0, 1, 1).data;
    return [d[0], d[1], d[2], d[3] / 255];
  };
  const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a), 1];
  const lum = (c) => {
    const [r, g, b] = c.slice(0, 3).map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (x, y) => {
    const [a, b] = [lum(x), lum(y)].sort((p, q) => q - p);
    return (a + 0.05) / (b + 0.05);
  };
  const hex = (c) => `#${c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, "0")).join("")}`;

  /** The opaque colour behind an element: the backgrounds of what lies under its middle, composited. */
  const behind = (el) => {
    const r = el.getBoundingClientRect();
    const stack = document.elementsFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    let under = stack.indexOf(el) >= 0 ? stack.slice(stack.indexOf(el) + 1) : [];
    under = under.filter((u) => !el.contains(u));
    if (under.length === 0) for (let a = el.parentElement; a; a = a.parentElement) under.push(a);
    const layers = [];
    for (const u of under) {
      const c = parse(getComputedStyle(u).backgroundColor);
      if (c[3] > 0) layers.push(c);
      if (c[3] >= 1) break;
    }
    let ground = parse(getComputedStyle(document.documentElement).getPropertyValue("--color-bg").trim() || "#ffffff");
    for (const c of layers.reverse()) ground = over(c, ground);
    return ground;
  };

  const shown = (el) => {
    if (el.getClientRects().length === 0) return false;
    for (let a = el; a; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.visibility === "hidden" || Number(s.opacity) === 0) return false;
    }
    return true;
  };

  const describe = (el) =>
    `${el.tagName.toLowerCase()}${el.classList.length ? `.${[...el.classList].join(".")}` : ""} "${(el.getAttribute("aria-label") ?? el.innerText ?? el.getAttribute("placeholder") ?? "").trim().slice(0, 40)}"`;

  /** Controls that look alike sit at the same place in the tree with the same classes and state. */
  const keyOf = (el) => {
    const parts = [];
    for (let a = el; a && a !== document.body; a = a.parentElement) {
      const state = ["role", "aria-pressed", "aria-selected", "aria-checked", "data-on", "disabled", "type"]
        .map((name) => (a.hasAttribute(name) ? `[${name}=${a.getAttribute(name)}]` : ""))
        .join("");
      parts.push(`${a.tagName}.${[...a.classList].sort().join(".")}${state}`);
    }
    return parts.join("<");
  };

  /** The part of the element not cut off by the window or a scrolling ancestor. */
  const visibleRect = (el) => {
    const r = el.getBoundingClientRect();
    let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
    for (let a = el.parentElement; a; a = a.parentElement) {
      if (getComputedStyle(a).overflow === "visible") continue;
      const c = a.getBoundingClientRect();
      [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
    }
    [left, top, right, bottom] = [Math.max(left, 0), Math.max(top, 0), Math.min(right, innerWidth), Math.min(bottom, innerHeight)];
    return right > left && bottom > top ? { left, top, width: right - left, height: bottom - top } : null;
  };

  const fieldSelector =
    'input:not([type]), input[type="text"], input[type="search"], input[type="email"], input[type="password"], input[type="number"], input[type="url"], select, textarea';

  /** Text fields, selects, text areas, icon buttons and switches whose edge and fill both fade into what is behind. */
  const faintEdges = () => {
    // a state just entered may still be fading from the one before
    for (const animation of document.getAnimations()) {
      if (animation.effect?.getComputedTiming().iterations !== Infinity) animation.finish();
    }
    const found = [];
    const controls = [...document.querySelectorAll(`${fieldSelector}, button`)].filter(
      (el) => !el.disabled && shown(el) && (el.tagName !== "BUTTON" || el.innerText.trim() === ""),
    );
    for (const el of controls) {
      const s = getComputedStyle(el);
      const ground = behind(el);
      const fill = over(parse(s.backgroundColor), ground);
      const edges = ["Top", "Right", "Bottom", "Left"]
        .filter((side) => parseFloat(s[`border${side}Width`]) >= 1 && s[`border${side}Style`] !== "none" && parse(s[`border${side}Color`])[3] > 0)
        .map((side) => over(parse(s[`border${side}Color`]), fill));
      const bare = edges.length === 0 && parse(s.backgroundColor)[3] === 0;
      if (bare) continue; // a glyph alone, no drawn boundary to judge
      const edge = edges.length ? Math.min(...edges.map((c) => contrast(c, ground))) : 1;
      const inside = contrast(fill, ground);
      if (Math.max(edge, inside) < 3) {
        found.push({
          key: keyOf(el),
          text: `${describe(el)}: edge ${edges.length ? hex(edges[0]) : "none"} at ${edge.toFixed(2)}:1, fill ${hex(fill)} at ${inside.toFixed(2)}:1 on ${hex(ground)}`,
        });
      }
    }
    return found;
  };

  window.__seen = { visited: new Set(), saved: [], el: null };
  window.__vis = { faintEdges, describe, keyOf, visibleRect, shown };
}

/** Remembers focus and scroll positions so the walk leaves the state as it found it; drops the focus. */
function beginWalk() {
  const seen = window.__seen;
  seen.visited = new Set();
  seen.before = document.activeElement;
  seen.saved = [...document.querySelectorAll("*")].filter((e) => e.scrollTop || e.scrollLeft).map((e) => [e, e.scrollTop, e.scrollLeft]);
  // Tab starts from the top and ends on the last of these instead of leaving the page, and with it the
  // window's focus
  [seen.start, seen.end] = [0, 1].map(() => Object.assign(document.createElement("span"), { tabIndex: 0 }));
  document.body.prepend(seen.start);
  document.body.append(seen.end);
  seen.start.focus({ preventScroll: true });
}

function endWalk() {
  const seen = window.__seen;
  seen.start.remove();
  seen.end.remove();
  document.activeElement?.blur();
  for (const [e, top, left] of seen.saved) Object.assign(e, { scrollTop: top, scrollLeft: left });
  for (const e of document.querySelectorAll("*")) {
    if ((e.scrollTop || e.scrollLeft) && !seen.saved.some(([s]) => s === e)) Object.assign(e, { scrollTop: 0, scrollLeft: 0 });
  }
  if (seen.before && seen.before !== document.body) seen.before.focus({ preventScroll: true });
}

/** Where Tab landed: "outside", "end" (past the last control), "round" (back at a control of this walk), or the control and its shot area. */
function landed(margin) {
  const el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement) return { at: "outside" };
  const seen = window.__seen;
  if (seen.visited.has(el)) return { at: "round" };
  seen.visited.add(el);
  if (el === seen.end || el === seen.start) return { at: "end" };
  seen.el = el;
  const vis = window.__vis;
  const box = vis.visibleRect(el);
  if (!box || !vis.shown(el)) return { at: "control", key: vis.keyOf(el), name: vis.describe(el), box: null };
  // under a cover (the working veil): not a mark to judge
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  if (hit && !el.contains(hit) && !hit.contains(el)) return { at: "control", key: null };
  const radius = Math.min(parseFloat(getComputedStyle(el).borderTopLeftRadius) || 0, box.width / 2, box.height / 2);
  const left = Math.max(0, Math.floor(box.left - margin));
  const top = Math.max(0, Math.floor(box.top - margin));
  const right = Math.min(innerWidth, Math.ceil(box.left + box.width + margin));
  const bottom = Math.min(innerHeight, Math.ceil(box.top + box.height + margin));
  return { at: "control", key: vis.keyOf(el), name: vis.describe(el), box, radius, clip: { x: left, y: top, width: right - left, height: bottom - top } };
}

const luminance = (d, i) => {
  let sum = 0;
  for (const [k, w] of [[0, 0.2126], [1, 0.7152], [2, 0.0722]]) {
    const s = d[i + k] / 255;
    sum += w * (s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4);
  }
  return sum;
};

/** How many pixels of `a` stand out at the minimum contrast from the same pixels of each picture in `others`. */
function markArea(a, others) {
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const la = luminance(a.data, i);
    if (others.every((o) => {
      const lo = luminance(o.data, i);
      return (Math.max(la, lo) + 0.05) / (Math.min(la, lo) + 0.05) >= minContrast;
    })) count++;
  }
  return count;
}

const menuOpen = () =>
  [...document.querySelectorAll('[role="menu"], [role="listbox"]')].some((m) => m.getClientRects().length > 0);

/**
 * Checks one state: the edges of its controls, and the focus mark of each control Tab reaches that this
 * run has not judged yet (`seen` holds the keys of those judged). Adds one line per fault to `found`, and
 * a shot of each focused control to `shots`.
 */
export async function checkState(page, state, { seen, found, shots }) {
  await page.evaluate(installHelpers);
  for (const edge of await page.evaluate(() => window.__vis.faintEdges())) {
    if (seen.has(`edge ${edge.key}`)) continue;
    seen.add(`edge ${edge.key}`);
    found.add(`${state}: control edge fades: ${edge.text}`);
  }
  // a walk through an open menu would close it under the view's next step
  if (await page.evaluate(menuOpen)) return;

  const shot = (clip) => page.screenshot({ clip, animations: "disabled", caret: "hide" });
  await page.mouse.move(0, 0);
  await page.evaluate(beginWalk);
  try {
    for (let press = 0; press < tabLimit; press++) {
      await page.keyboard.press("Tab");
      const at = await page.evaluate(landed, shotMargin);
      if (at.at !== "control") break;
      if (at.key === null || seen.has(at.key)) continue;
      seen.add(at.key);
      if (!at.box) {
        found.add(`${state}: ${at.name} takes the focus unseen`);
        continue;
      }
      const png = await shot(at.clip);
      await page.evaluate(() => window.__seen.el.blur());
      const resting = decodePng(await shot(at.clip));
      await page.mouse.move(at.box.left + at.box.width / 2, at.box.top + at.box.height / 2);
      const hovered = decodePng(await shot(at.clip));
      await page.mouse.move(0, 0);
      await page.evaluate(() => window.__seen.el.focus({ preventScroll: true }));

      const perimeter = 2 * (at.box.width + at.box.height) - (8 - 2 * Math.PI) * at.radius;
      const needed = Math.round(markShare * 2 * perimeter);
      const focused = decodePng(png);
      const mark = markArea(focused, [resting]);
      const unlikeHover = markArea(focused, [resting, hovered]);
      shots.push({ state, name: at.name, png, ok: mark >= needed && unlikeHover >= needed });
      if (mark < needed) found.add(`${state}: ${at.name}: focus mark covers ${mark} px at 3:1, needs ${needed}`);
      else if (unlikeHover < needed) found.add(`${state}: ${at.name}: focus looks like hover (${unlikeHover} px differ at 3:1, needs ${needed})`);
    }
  } finally {
    await page.evaluate(endWalk);
    await page.mouse.move(0, 0);
  }
}

/** A page of every focused control's shot, faults outlined, for a person to look at. */
export async function writeContactSheet(context, shots, title, path) {
  const cells = shots
    .map((s) => {
      const src = s.png ? `data:image/png;base64,${s.png.toString("base64")}` : "";
      const label = `${s.state}: ${s.name}`.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
      return `<figure class="${s.ok ? "" : "bad"}"><img src="${src}"><figcaption>${label}</figcaption></figure>`;
    })
    .join("");
  const page = await context.newPage();
  try {
    await page.setViewportSize({ width: 1400, height: 800 });
    await page.setContent(
      `<style>body{font:11px sans-serif;margin:8px;background:#888}h1{font-size:14px}figure{display:inline-block;vertical-align:top;margin:3px;padding:3px;background:#777;max-width:330px}` +
        `figure.bad{outline:3px solid #f0f}img{display:block;max-width:324px}figcaption{color:#fff;max-width:324px;overflow:hidden;white-space:nowrap}</style>` +
        `<h1>${title}</h1>${cells}`,
    );
    await page.screenshot({ path, fullPage: true });
  } finally {
    await page.close();
  }
}
