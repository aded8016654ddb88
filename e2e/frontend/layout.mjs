// Every UI language must fit the buttons, chips, tabs and menus of the main window and the
// inline overlay. Each language is picked as a user's stored choice before the page loads;
// the overlay gets a stand-in desktop so it can open its palette and show results.
import { readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { deliver, patchStoredSettings } from "./desktop.mjs";
import { findMisfits } from "./fit.mjs";

const localesDir = fileURLToPath(new URL("../../web/src/i18n/locales/", import.meta.url));
export const uiLanguages = readdirSync(localesDir)
  .filter((name) => name.endsWith(".json"))
  .map((name) => name.slice(0, -".json".length))
  .sort();
const rightToLeft = new Set(["ar", "fa"]);
const screenshotLanguages = new Set(["de", "ru", "ar", "ja"]);

// The few commands the inline overlay sends while it opens its palette and shows results.
const overlayDesktop = {
  label: "inline_overlay",
  strict: true,
  answers: {
    set_locale: null,
    write_clipboard: null,
    read_clipboard_snapshot: { text: "" },
    inline_resize: null,
    inline_overlay_hide: null,
    warm_managed_ai: null,
    get_ai_usage: { requests: 0, inputTokens: 0, outputTokens: 0, totalTokens: 0 },
    run_ai_action: "A short answer.",
  },
};

// Misfits no translation can mend, kept here by name until the stylesheet changes.
const stylesheetFaults = [];
const knownFault = (state, misfit) => stylesheetFaults.some((f) => f.state === state && f.problem.test(misfit.problem));

/** Collects misfits per state; the check fails with one line per state and label. */
function misfitLog() {
  const lines = [];
  return {
    async measure(page, state, scope = null) {
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      for (const m of await page.evaluate(findMisfits, scope)) {
        if (!knownFault(state, m)) lines.push(`${state}: "${m.label}" ${m.problem}`);
      }
    },
    lines,
  };
}

function expectDirection(actual, code) {
  const expected = rightToLeft.has(code) ? "rtl" : "ltr";
  if (actual.dir !== expected || actual.lang !== code) {
    throw new Error(`root element: expected dir="${expected}" lang="${code}", got dir="${actual.dir}" lang="${actual.lang}"`);
  }
}

const rootDirection = (page) => page.evaluate(() => ({ dir: document.documentElement.dir, lang: document.documentElement.lang }));

async function checkMainWindow(page, code, shotsDir) {
  const log = misfitLog();
  expectDirection(await rootDirection(page), code);
  // A first run opens the welcome tour over the panel: measure two of its steps, then skip it.
  const tourButtons = page.locator(".welcomeTourActions button");
  await tourButtons.first().waitFor();
  await log.measure(page, "welcome tour, first step", ".welcomeTourCard");
  await page.locator(".welcomeTourActions button.primary").click();
  await page.locator(".welcomeTourNav button:nth-child(2)").waitFor();
  await log.measure(page, "welcome tour, second step", ".welcomeTourCard");
  await tourButtons.first().click();
  await page.locator(".welcomeTourCard").waitFor({ state: "detached" });

  const modes = page.locator(".actionAreaHeader .paletteDensitySeg button");
  for (const [index, mode] of ["icon", "label", "shortcut"].entries()) {
    await modes.nth(index).click();
    await log.measure(page, `panel, actions as ${mode}`);
  }
  await modes.nth(1).click();
  if (screenshotLanguages.has(code)) {
    await page.mouse.move(0, 0);
    await page.evaluate(() => document.activeElement?.blur());
    await page.screenshot({ path: `${shotsDir}layout-main-${code}.png` });
  }

  await page.locator('.actionChipSplit button[aria-haspopup="menu"]').click();
  await log.measure(page, "translate menu", ".translateMenu");
  await page.keyboard.press("Escape");

  await page.locator('.languageSelector button[aria-haspopup="menu"]').click();
  await log.measure(page, "language menu", ".languageSelector");
  await page.locator('.languageSelector button[aria-haspopup="menu"]').click();

  // Only the rail: the panes themselves overflow in English too, which no translation mends.
  await page.locator('[data-tour-anchor="settings-button"]').click();
  await page.locator('.settingsRail [role="tab"]').first().waitFor();
  await log.measure(page, "settings tabs", ".settingsRail");
  return log.lines;
}

async function checkInlineOverlay(page, code, shotsDir) {
  const log = misfitLog();
  expectDirection(await rootDirection(page), code);
  // Follows the window size the view asks the desktop for, as the back end would.
  const settle = async (ready) => {
    await page.locator(ready).first().waitFor();
    const size = await page.evaluate(() => window.__e2eDesktop.size);
    if (!size) throw new Error("the overlay never sized its window");
    await page.setViewportSize(size);
  };
  const open = async (settings) => {
    await patchStoredSettings(page, settings);
    await deliver(page, "inline-overlay-config", { icon: null, selection: "Please check this short note.", sourceApp: null });
  };

  await open({ compactMiniPalette: true, paletteActionDisplay: "label" });
  await settle(".inlinePaletteFavorites");
  await log.measure(page, "palette, favourites", ".inlinePalette");
  await page.locator(".inlinePalette > button").click();
  await settle(".inlinePaletteGrid");
  await log.measure(page, "palette, all actions", ".inlinePalette");
  if (screenshotLanguages.has(code)) await page.screenshot({ path: `${shotsDir}layout-overlay-${code}.png` });

  await open({ compactMiniPalette: false, paletteActionDisplay: "icon" });
  await settle('.inlinePaletteGrid[data-density="icon"]');
  await log.measure(page, "palette, icons only", ".inlinePalette");

  await open({ paletteActionDisplay: "label" });
  await settle('.inlinePaletteGrid[data-density="label"]');
  await page.locator('.inlinePalette button[aria-haspopup="menu"]').click();
  await settle(".translatePicker");
  await log.measure(page, "translate picker", ".inlinePalette");

  await open({});
  await settle(".inlinePaletteGrid");
  await page.locator(".inlinePaletteGrid .inlineChip").first().click();
  await settle(".inlineResult textarea");
  await log.measure(page, "result", ".inlinePalette");

  await page.evaluate(() => {
    window.__e2eDesktop.answers.run_ai_action = { $throw: "The provider did not answer." };
  });
  await open({});
  await settle(".inlinePaletteGrid");
  await page.locator(".inlinePaletteGrid .inlineChip").first().click();
  await settle(".inlineResultButtons button:nth-child(2)");
  await log.measure(page, "result with an error", ".inlinePalette");
  return log.lines;
}

// Each control here breaks the way a long translation would.
const misfitFixture = `
  <style>
    button { font: 14px sans-serif; padding: 0 8px; }
    .clip { width: 60px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
    .low { width: 60px; height: 20px; }
    .row { display: flex; width: 120px; }
    .row button { flex: none; width: 100px; }
    .fits { width: 200px; }
  </style>
  <button class="clip">A label far too long</button>
  <button class="low">A label that wraps</button>
  <div class="row"><button>One</button><button>Two</button></div>
  <button class="fits">Short</button>`;

async function checkMisfitFinder(browser, check) {
  await check("the fit check finds clipped, wrapped and spilling controls and passes one that fits", async () => {
    const context = await browser.newContext({ viewport: { width: 400, height: 200 } });
    try {
      const page = await context.newPage();
      await page.setContent(misfitFixture);
      const found = (await page.evaluate(findMisfits, null)).map((m) => `${m.label}: ${m.problem.replace(/\d+px/g, "Npx")}`);
      const expected = [
        "A label far too long: text clipped across: needs Npx, has Npx",
        "A label that wraps: text clipped down: needs Npx, has Npx",
        "Two: sticks out of its container (row) right by Npx",
      ];
      if (JSON.stringify(found) !== JSON.stringify(expected)) throw new Error(`found ${JSON.stringify(found, null, 1)}`);
    } finally {
      await context.close();
    }
  });
}

/** Adds one check per language and window to the run. */
export async function checkLanguageLayouts({ browser, origin, check, openPage, windows, shotsDir }) {
  const main = windows.find((w) => w.kind === "main");
  const overlay = windows.find((w) => w.kind === "overlay");
  await checkMisfitFinder(browser, check);
  for (const code of uiLanguages) {
    await check(`${code} fits the main window`, async () => {
      const { context, page, problems } = await openPage(browser, origin, main, { language: code });
      try {
        const lines = await checkMainWindow(page, code, shotsDir);
        if (problems.length + lines.length > 0) throw new Error([...problems, ...lines].join("\n"));
      } finally {
        await context.close();
      }
    });
    await check(`${code} fits the inline overlay`, async () => {
      const { context, page, problems } = await openPage(browser, origin, overlay, { language: code }, "light", overlayDesktop);
      try {
        const lines = await checkInlineOverlay(page, code, shotsDir);
        if (problems.length + lines.length > 0) throw new Error([...problems, ...lines].join("\n"));
      } finally {
        await context.close();
      }
    });
  }
}
