// Every text colour of every theme, light and dark, against the grounds it is drawn on: 4.5:1 at least; the
// lines that mark a control (its edge, a chosen or focused edge, the focus ring) 3:1.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const stylesDir = dirname(fileURLToPath(import.meta.url));
const css = (name: string) => readFileSync(join(stylesDir, name), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");

type Rgba = [number, number, number, number];
type Tokens = Map<string, string>;

/** The custom properties declared by the rule whose selector is exactly `selector`. */
function block(text: string, selector: string): Tokens {
  const start = text.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no rule ${selector}`);
  const body = text.slice(start, text.indexOf("}", start));
  return new Map([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

function parse(value: string, tokens: Tokens): Rgba {
  const v = value.trim();
  const ref = /^var\((--[\w-]+)\)$/.exec(v);
  if (ref) return parse(tokens.get(ref[1]) ?? "", tokens);
  const hex = /^#([0-9a-f]{6})$/i.exec(v);
  if (hex) return [0, 2, 4].map((i) => parseInt(hex[1].slice(i, i + 2), 16)).concat(1) as Rgba;
  const rgba = /^rgba?\(([^)]+)\)$/.exec(v);
  if (rgba) {
    const [r, g, b, a = 1] = rgba[1].split(",").map(Number);
    return [r, g, b, a];
  }
  const mix = /^color-mix\(in srgb, (.+) (\d+)%, (.+)\)$/.exec(v);
  if (mix) {
    const [a, share, b] = [parse(mix[1], tokens), Number(mix[2]) / 100, parse(mix[3], tokens)];
    return a.map((c, i) => c * share + b[i] * (1 - share)) as Rgba;
  }
  throw new Error(`cannot read colour ${v}`);
}

/** `top` painted over the opaque `ground`. */
const over = (top: Rgba, ground: Rgba): Rgba => [0, 1, 2].map((i) => top[i] * top[3] + ground[i] * (1 - top[3])).concat(1) as Rgba;

function luminance([r, g, b]: Rgba): number {
  const lin = (c: number) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

const contrast = (a: Rgba, b: Rgba) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

const tokensCss = css("tokens.css");
const themesCss = css("themes.css");
const root = block(tokensCss, ":root");
const rootDark = block(tokensCss, '[data-theme="dark"]');
const palettes = ["slate", "forest", "sunset", "midnight", "mono"];

const themes: [string, Tokens][] = [
  ["ember light", root],
  ["ember dark", new Map([...root, ...rootDark])],
  ...palettes.flatMap((p): [string, Tokens][] => [
    [`${p} light`, new Map([...root, ...block(themesCss, `:root[data-palette="${p}"]`)])],
    [`${p} dark`, new Map([...root, ...rootDark, ...block(themesCss, `:root[data-palette="${p}"][data-theme="dark"]`)])],
  ]),
];

// [text token, ground tokens from the window's back to the front]
const pairs: [string, string[]][] = [
  ["--color-text", ["--color-bg"]],
  ["--color-text", ["--color-surface"]],
  ["--color-text", ["--color-surface", "--color-surface-sunken"]],
  ["--color-text-muted", ["--color-bg"]],
  ["--color-text-muted", ["--color-surface"]],
  ["--color-text-muted", ["--color-surface", "--color-surface-sunken"]],
  ["--color-text-muted", ["--color-surface", "--color-ember-soft"]],
  ["--color-text-faint", ["--color-bg"]],
  ["--color-text-faint", ["--color-surface"]],
  ["--color-text-faint", ["--color-surface", "--color-surface-sunken"]],
  ["--color-text-faint", ["--color-surface", "--color-ember-soft"]],
  ["--color-primary", ["--color-bg"]],
  ["--color-primary", ["--color-surface"]],
  ["--color-accent-text", ["--color-bg"]],
  ["--color-accent-text", ["--color-surface"]],
  ["--color-accent-text", ["--color-surface", "--color-surface-sunken"]],
  ["--color-accent-text", ["--color-surface", "--color-ember-soft"]],
  ["--color-accent-text", ["--color-bg", "--color-ember-soft"]],
  ["--color-accent-text", ["--color-surface", "--color-ember-tint"]],
  ["--color-status-ok", ["--color-surface"]],
  ["--color-status-ok", ["--color-bg"]],
  ["--color-status-warn", ["--color-surface"]],
  ["--color-status-warn", ["--color-bg"]],
  ["--color-status-broken", ["--color-surface"]],
  ["--color-status-broken", ["--color-bg"]],
  ["--color-text-on-accent", ["--color-status-broken"]],
  ["--color-text-on-accent", ["--color-accent-fill"]],
  ["--color-text-on-accent", ["--color-accent-fill-hover"]],
];

describe("text contrast", () => {
  it.each(themes)("%s: every text colour reaches 4.5:1 on its grounds", (_name, tokens) => {
    const short: string[] = [];
    for (const [text, grounds] of pairs) {
      const ground = grounds.reduce<Rgba>((back, token) => over(parse(`var(${token})`, tokens), back), [255, 255, 255, 1]);
      const ratio = contrast(over(parse(`var(${text})`, tokens), ground), ground);
      if (ratio < 4.5) short.push(`${text} on ${grounds.join(" + ")}: ${ratio.toFixed(2)}`);
    }
    expect(short).toEqual([]);
  });
});

// [line token, ground tokens from the window's back to the front]
const lines: [string, string[]][] = [
  ["--color-control-edge", ["--color-bg"]],
  ["--color-control-edge", ["--color-surface"]],
  ["--color-control-edge", ["--color-bg", "--color-surface-sunken"]],
  ["--color-control-edge", ["--color-surface", "--color-surface-sunken"]],
  ["--color-accent-edge", ["--color-bg"]],
  ["--color-accent-edge", ["--color-surface"]],
  ["--color-accent-edge", ["--color-surface", "--color-surface-sunken"]],
  ["--color-focus-ring", ["--color-bg"]],
  ["--color-focus-ring", ["--color-surface"]],
  ["--color-focus-ring", ["--color-bg", "--color-surface-sunken"]],
  ["--color-focus-ring", ["--color-surface", "--color-surface-sunken"]],
  ["--color-focus-ring", ["--color-surface", "--color-ember-soft"]],
  ["--color-accent-fill", ["--color-bg"]],
  ["--color-accent-fill", ["--color-surface"]],
];

describe("control lines", () => {
  it.each(themes)("%s: every line that marks a control reaches 3:1 on its grounds", (_name, tokens) => {
    const short: string[] = [];
    for (const [line, grounds] of lines) {
      const ground = grounds.reduce<Rgba>((back, token) => over(parse(`var(${token})`, tokens), back), [255, 255, 255, 1]);
      const ratio = contrast(over(parse(`var(${line})`, tokens), ground), ground);
      if (ratio < 3) short.push(`${line} on ${grounds.join(" + ")}: ${ratio.toFixed(2)}`);
    }
    expect(short).toEqual([]);
  });
});
