// Runs axe-core on every state of every window that the view walk brings up (each view, settings pane, dialog
// and small window), in English light and Arabic dark, and fails on any serious or critical finding that the
// allow-list below does not name. The same walk then judges, in every colour theme and mode, the focus mark
// of each control and the edges of fields, icon buttons and switches (visibility.mjs), and keeps a sheet of
// the focused controls for a person to look at.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { mkdirSync } from "node:fs";
import { views } from "./views.mjs";
import { checkState, writeContactSheet } from "./visibility.mjs";

const webDir = fileURLToPath(new URL("../../web/", import.meta.url));
const axeSource = readFileSync(createRequire(`${webDir}package.json`).resolve("axe-core/axe.min.js"), "utf8");

const runs = [
  ["en", "light"],
  ["ar", "dark"],
];

// Findings we accept, each with its reason: { rule, target (a part of the element's selector), why }.
const allowed = [];

const themes = ["ember", "slate", "forest", "sunset", "midnight", "mono"];

const blocking = new Set(["serious", "critical"]);

/** The findings on the page as it is now, of the given rules or of all. */
async function audit(page, rules = undefined) {
  // evaluated through the debugging protocol: the page's own policy forbids added scripts
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  return page.evaluate(async (only) => {
    // A transition under way shows colours between two states: axe judges the state it settles in.
    for (const animation of document.getAnimations()) {
      if (animation.effect?.getComputedTiming().iterations !== Infinity) animation.finish();
    }
    const options = { resultTypes: ["violations"], ...(only ? { runOnly: only } : {}) };
    const { violations } = await window.axe.run(document, options);
    return violations.map((v) => ({
      rule: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => ({ target: n.target.join(" "), summary: (n.failureSummary ?? "").split("\n").slice(1, 2).join("").trim() })),
    }));
  }, rules);
}

/** Every text on the page that does not stand out enough from its ground, one line each. */
export async function contrastFindings(page) {
  const found = await audit(page, ["color-contrast"]);
  return found.flatMap((v) => v.nodes.map((n) => `${n.target}: ${n.summary}`));
}

/** Adds one check per window and run to the suite. */
export async function checkAccessibility({ browser, origin, check, openPage, windows, shotsDir }) {
  for (const view of views) {
    const win = windows.find((w) => w.kind === view.kind);
    for (const [code, mode] of runs) {
      await check(`${view.title ?? view.kind}: no serious or critical axe finding, ${code} ${mode}`, async () => {
        const settings = { ...view.settings, language: code, theme: mode };
        const { context, page, problems } = await openPage(browser, origin, win, settings, mode, view.desktop);
        const found = new Set();
        const shoot = async (state) => {
          for (const v of await audit(page)) {
            if (!blocking.has(v.impact)) continue;
            for (const node of v.nodes) {
              if (allowed.some((a) => a.rule === v.rule && node.target.includes(a.target))) continue;
              found.add(`${state}: ${v.rule} (${v.impact}) at ${node.target}: ${node.summary}`);
            }
          }
        };
        const quiet = { lines: [], measure: async () => {}, expect: () => {} };
        try {
          await view.run(page, { log: quiet, shoot, rtl: code === "ar" });
          if (problems.length + found.size > 0) throw new Error([...problems, ...found].join("\n"));
        } finally {
          await context.close();
        }
      });
    }
  }

  mkdirSync(`${shotsDir}focus/`, { recursive: true });
  for (const view of views) {
    const win = windows.find((w) => w.kind === view.kind);
    const name = view.title ?? view.kind;
    for (const [index, colorTheme] of themes.entries()) {
      for (const mode of ["light", "dark"]) {
        // every theme in both modes; each mode sees both directions across the themes
        for (const code of [(index + (mode === "dark" ? 1 : 0)) % 2 === 0 ? "en" : "ar"]) {
          await check(`${name}: focus marks and control edges show, ${colorTheme} ${mode} ${code}`, async () => {
            const settings = { ...view.settings, language: code, theme: mode, colorTheme };
            const { context, page, problems } = await openPage(browser, origin, win, settings, mode, view.desktop);
            page.setDefaultTimeout(10_000);
            const judged = { seen: new Set(), found: new Set(), shots: [] };
            const quiet = { lines: [], measure: async () => {}, expect: () => {} };
            try {
              await view.run(page, { log: quiet, shoot: (state) => checkState(page, state, judged), rtl: code === "ar" });
              const file = `${name.replace(/\W+/g, "-")}-${colorTheme}-${mode}-${code}.png`;
              await writeContactSheet(context, judged.shots, `${name}, ${colorTheme} ${mode} ${code}`, `${shotsDir}focus/${file}`);
              if (problems.length + judged.found.size > 0) throw new Error([...problems, ...judged.found].join("\n"));
            } finally {
              await context.close();
            }
          });
        }
      }
    }
  }
}
