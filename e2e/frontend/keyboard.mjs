// The main window driven from the keyboard alone: from the first control, Tab reaches every control of the
// panel and of each settings pane and comes back round; inside each modal dialog it stays inside, and Escape
// closes the dialog and gives the focus back to the control that opened it. The inline palette's question
// before a long text holds the keyboard the same way. A control that takes itself away (a deleted card, Save,
// a link into Settings, an action replaced by its result) leaves the focus where the person carries on, not at
// the top of the page.
import { deliver } from "./desktop.mjs";
import { longText, mainDesktop } from "./views.mjs";

const tabLimit = 400;

// Runs in the page: the controls Tab must stop at, and a short description of one for messages.
function pageHelpers() {
  const selector = "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]";
  window.__kb = {
    controls: (root) =>
      [...(root ?? document).querySelectorAll(selector)].filter(
        (el) =>
          el.tabIndex >= 0 &&
          el.getClientRects().length > 0 &&
          getComputedStyle(el).visibility !== "hidden" &&
          !el.closest("[inert]") &&
          // a radio group is one stop, at its checked button
          !(el.type === "radio" && !el.checked && document.querySelector(`input[type="radio"][name="${el.name}"]:checked`)),
      ),
    describe: (el) =>
      el
        ? `${el.tagName.toLowerCase()}${el.className ? `.${String(el.className).split(" ").join(".")}` : ""} "${(el.getAttribute("aria-label") ?? el.textContent ?? el.getAttribute("placeholder") ?? "").trim().slice(0, 40)}"`
        : "nothing",
    seen: new Map(),
  };
}

/** Waits (bounded) until `test` (run in the page with `arg`) holds; whether it did. */
async function until(page, test, arg) {
  return page.waitForFunction(test, arg, { timeout: 5_000 }).then(
    () => true,
    () => false,
  );
}

/** Waits (bounded) until the focus is inside the element `selector` names; says where it is instead. */
async function focusLandsIn(page, selector, what) {
  if (await until(page, (sel) => !!document.querySelector(sel)?.contains(document.activeElement), selector)) return [];
  await page.evaluate(pageHelpers);
  return [`${what}: the focus is on ${await page.evaluate(() => window.__kb.describe(document.activeElement))}, not in ${selector}`];
}

/** Presses Tab from the first control until the focus is back on it; returns what it missed. */
async function walk(page, what) {
  await page.evaluate(pageHelpers);
  await page.evaluate(() => {
    window.__kb.seen.clear();
    window.__kb.controls()[0].focus();
  });
  let outside = 0;
  for (let press = 0; press < tabLimit; press++) {
    await page.keyboard.press("Tab");
    const state = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return "outside";
      if (el === window.__kb.controls()[0]) return "round";
      window.__kb.seen.set(el, true);
      return "on";
    });
    if (state === "round") {
      return page.evaluate(() => {
        const [first, ...rest] = window.__kb.controls();
        return rest.filter((el) => !window.__kb.seen.has(el) && el !== first).map(window.__kb.describe);
      });
    }
    // leaving the page for the browser's own controls once, between the last control and the first, is fine
    if (state === "outside" && ++outside > 1) throw new Error(`${what}: Tab left the page and did not come back`);
  }
  throw new Error(`${what}: Tab did not come back to the first control after ${tabLimit} presses`);
}

/**
 * Opens a dialog (from its opener with Enter, or by `open`), presses Tab round it twice and Shift+Tab round it
 * once checking the focus never leaves it and reaches every control, then closes it with Escape and checks
 * the focus is back on the opener.
 */
async function checkModal(page, { opener, open, dialog, what }) {
  await page.evaluate(pageHelpers);
  if (open) await open();
  else {
    await page.locator(opener).first().focus();
    await page.keyboard.press("Enter");
  }
  await page.locator(dialog).waitFor();
  await page.waitForFunction((sel) => document.querySelector(sel)?.contains(document.activeElement), dialog);
  const count = await page.evaluate((sel) => window.__kb.controls(document.querySelector(sel)).length, dialog);
  const problems = [];
  for (const [key, presses] of [["Tab", 2 * count + 1], ["Shift+Tab", count + 1]]) {
    await page.evaluate(() => window.__kb.seen.clear());
    for (let press = 0; press < presses; press++) {
      await page.keyboard.press(key);
      const inside = await page.evaluate((sel) => {
        const el = document.activeElement;
        window.__kb.seen.set(el, true);
        return document.querySelector(sel)?.contains(el) ? null : window.__kb.describe(el);
      }, dialog);
      if (inside !== null) {
        problems.push(`${what}: ${key} moved the focus out of the dialog, to ${inside}`);
        break;
      }
    }
    const missed = await page.evaluate(
      (sel) => window.__kb.controls(document.querySelector(sel)).filter((el) => !window.__kb.seen.has(el)).map(window.__kb.describe),
      dialog,
    );
    if (missed.length > 0) problems.push(`${what}: ${key} never reached ${missed.join(", ")}`);
  }
  const named = await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const modal = el.closest('[role="dialog"]') ?? el;
    const title = document.getElementById(modal.getAttribute("aria-labelledby") ?? "");
    return { modal: modal.getAttribute("aria-modal"), title: title?.textContent?.trim() ?? "" };
  }, dialog);
  if (named.modal !== "true" || named.title === "") problems.push(`${what}: not a named modal dialog (${JSON.stringify(named)})`);
  await page.keyboard.press("Escape");
  await page.locator(dialog).waitFor({ state: "detached" });
  const back = !opener || (await page.evaluate((sel) => document.activeElement === document.querySelector(sel), opener));
  if (!back) problems.push(`${what}: after Escape the focus is on ${await page.evaluate(() => window.__kb.describe(document.activeElement))}, not on its opener`);
  return problems;
}

/** Adds the keyboard checks to the suite. */
export async function checkKeyboard({ browser, origin, check, openPage, windows }) {
  const win = windows.find((w) => w.kind === "main");
  const settings = { provider: "mock", showRecentActivity: true, language: "en", theme: "light" };

  await check("keyboard: Tab goes round the panel and every settings pane, and every modal holds it", async () => {
    const { context, page, problems } = await openPage(browser, origin, win, settings, "light", mainDesktop);
    const found = [];
    try {
      // the tour opens at start with the focus on its primary button
      await page.locator(".welcomeTourCard").waitFor();
      const onNext = await page.evaluate(() => document.activeElement?.classList.contains("primary") && !!document.activeElement.closest(".welcomeTourCard"));
      if (!onNext) found.push("welcome tour: the focus is not on its primary button when it opens");
      await page.keyboard.press("Escape");
      await page.locator(".welcomeTourCard").waitFor({ state: "detached" });
      await page.locator(".historyCard").nth(2).waitFor();
      // the clipboard watch has brought its texts in by now (the input's copy button comes with the first)
      await page.locator(".activityChip.ignored").waitFor();

      const missed = await walk(page, "panel");
      if (missed.length > 0) found.push(`panel: Tab never reached ${missed.join(", ")}`);

      found.push(...(await checkModal(page, { opener: ".clipboardStripActions > button:not(.iconButton):not(.historySwitch)", dialog: ".confirmModal", what: "confirm dialog" })));
      found.push(...(await checkModal(page, { opener: ".topbarActions > button.primary", dialog: ".signInCard", what: "sign-in dialog" })));

      await page.locator('[data-tour-anchor="settings-button"]').click();
      const tabs = page.locator('.settingsRail [role="tab"]');
      await tabs.first().waitFor();
      const names = await tabs.allTextContents();
      for (const [index, name] of names.entries()) {
        await tabs.nth(index).click();
        const paneMissed = await walk(page, `settings, ${name}`);
        if (paneMissed.length > 0) found.push(`settings, ${name}: Tab never reached ${paneMissed.join(", ")}`);
        if (name.includes("Ignored")) {
          found.push(...(await checkModal(page, { opener: ".settingsPane .field button.primary", dialog: ".appPickerCard", what: "ignored-apps picker" })));
        }
      }

      // the tour again, replayed from the About pane (which it replaces by the panel): it holds the keyboard too
      const replay = () => page.getByRole("button", { name: "Replay Welcome Tour" }).click();
      found.push(...(await checkModal(page, { open: replay, dialog: ".welcomeTourBackdrop", what: "welcome tour" })));
      if (problems.length + found.length > 0) throw new Error([...problems, ...found].join("\n"));
    } finally {
      await context.close();
    }
  });

  const overlay = windows.find((w) => w.kind === "overlay");
  await check("keyboard: the inline palette's question before a long text holds the keyboard", async () => {
    const desktop = { label: "inline_overlay", answers: { run_ai_action: "sent" } };
    const { context, page, problems } = await openPage(browser, origin, overlay, settings, "light", desktop);
    try {
      await deliver(page, "inline-overlay-config", { icon: null, selection: longText, sourceApp: null });
      const chip = page.locator(".inlineChip.primary");
      await chip.waitFor();
      const open = async () => {
        await chip.focus();
        await page.keyboard.press("Enter");
      };
      // Escape gives the focus back to the action that asked: the palette stays, saying nothing was sent
      const found = await checkModal(page, { opener: ".inlineChip.primary", open, dialog: ".inlinePalette .confirmModal", what: "long-text question" });
      const notice = (await page.locator(".inlineNotice").count()) === 1 ? (await page.locator(".inlineNotice").textContent()).trim() : "nothing";
      if (notice !== "Not sent.") found.push(`long-text question: after Escape the palette says "${notice}", not "Not sent."`);
      // sent, the answer takes the action's place and the focus lands on it
      await page.keyboard.press("Enter");
      await page.locator(".inlinePalette .confirmModal").waitFor();
      await page.keyboard.press("Enter");
      await page.locator(".inlineResult textarea").waitFor();
      found.push(...(await focusLandsIn(page, ".inlineResult textarea", "the palette's result")));
      const shown = await page.locator(".inlineResult textarea").inputValue();
      if (shown !== "sent") found.push(`the palette's result shows "${shown}", not "sent"`);
      if (problems.length + found.length > 0) throw new Error([...problems, ...found].join("\n"));
    } finally {
      await context.close();
    }
  });

  await check("keyboard: a deleted card passes the focus to the next card, the one before, then the strip; cards read in parts", async () => {
    const entry = (id, text, source = "user") => ({ id, text, createdAt: new Date(Date.now() - id * 60_000).toISOString(), sensitive: false, source });
    const stored = [entry(1, "Alpha note to keep"), entry(2, "Bravo, the one to delete", "fix_grammar"), entry(3, "Charlie last")];
    const storage = { "tavimore:history": JSON.stringify(stored), "tavimore:welcomeTour": JSON.stringify({ completed: false, dismissed: true }) };
    const { context, page, problems } = await openPage(browser, origin, win, settings, "light", undefined, storage);
    page.setDefaultTimeout(10_000);
    const found = [];
    try {
      const open = page.locator(".historyCardOpen");
      await open.nth(2).waitFor();
      // as a screen reader reads the list: each card a button named kind, text, number and age, none a toggle
      const tree = await page.locator(".historyCards").ariaSnapshot();
      for (const name of ["Text, Alpha note to keep, #1, 1 minute ago", "AI · Rewrite, Bravo, the one to delete, #2, 2 minutes ago"]) {
        if (!tree.includes(`button "${name}"`)) found.push(`cards: no button named "${name}" in\n${tree}`);
      }
      if (/pressed/.test(tree)) found.push(`cards: announced as toggle buttons:\n${tree}`);
      await page.keyboard.press("ArrowDown");
      if ((await open.first().getAttribute("aria-current")) !== "true") found.push("cards: the highlighted card is not marked current");

      const focusedCard = () => page.evaluate(() => document.activeElement?.closest(".historyCard")?.querySelector(".historyCardText")?.firstChild?.textContent ?? null);
      const deleteFocusedCard = async () => {
        await page.keyboard.press("Tab"); // from the card to its ×
        await page.keyboard.press("Enter");
      };
      await open.nth(1).focus();
      const steps = [
        ["the middle card", 2, "Charlie last"],
        ["the last card", 1, "Alpha note to keep"],
        ["the only card", 0, null],
      ];
      for (const [which, left, next] of steps) {
        await deleteFocusedCard();
        if (!(await until(page, (n) => document.querySelectorAll(".historyCard").length === n, left))) {
          found.push(`Enter on the × of ${which} (highlight on the first card) did not delete it`);
          break;
        }
        if (next === null) found.push(...(await focusLandsIn(page, ".clipboardStrip", `after deleting ${which}`)));
        else if (!(await until(page, (text) => document.activeElement?.closest(".historyCard")?.querySelector(".historyCardText")?.firstChild?.textContent === text, next)))
          found.push(`after deleting ${which} the focus is on ${await focusedCard()}, not the card "${next}"`);
      }
      if (problems.length + found.length > 0) throw new Error([...problems, ...found].join("\n"));
    } finally {
      await context.close();
    }
  });

  await check("keyboard: Save, Close and the ways into Settings → AI leave the focus where the person carries on", async () => {
    // no provider chosen in a build without the managed service: the tour ends on "Open Settings → AI"
    const desktop = { ...mainDesktop, answers: { ...mainDesktop.answers, has_managed_deployment: false } };
    const { context, page, problems } = await openPage(browser, origin, win, { language: "en", theme: "light" }, "light", desktop);
    page.setDefaultTimeout(10_000);
    const found = [];
    const gear = '[data-tour-anchor="settings-button"]';
    try {
      const primary = page.locator(".welcomeTourCard button.primary");
      await primary.waitFor();
      for (let step = 0; step < 10 && (await primary.textContent()) !== "Open Settings → AI"; step++) {
        found.push(...(await focusLandsIn(page, ".welcomeTourCard button.primary", `tour step ${step + 1}`)));
        await page.keyboard.press("Enter");
      }
      if ((await primary.textContent()) !== "Open Settings → AI") throw new Error([...problems, ...found, "the tour never reached Open Settings → AI"].join("\n"));
      await page.keyboard.press("Enter");
      if (!(await until(page, () => !!document.querySelector(".settingsPane")))) {
        throw new Error([...problems, ...found, "Enter on the tour's Open Settings → AI did not open Settings"].join("\n"));
      }
      found.push(...(await focusLandsIn(page, ".settingsPane", "the tour's Open Settings → AI")));
      await page.keyboard.press("Tab");
      found.push(...(await focusLandsIn(page, ".settingsPane", "Tab after the tour's Open Settings → AI")));

      for (const button of ["Close", "Save"]) {
        await page.getByRole("button", { name: button, exact: true }).focus();
        await page.keyboard.press("Enter");
        await page.locator(".settingsPane").waitFor({ state: "detached" });
        found.push(...(await focusLandsIn(page, gear, `${button} in Settings`)));
        if (button === "Close") {
          await page.keyboard.press("Enter"); // the gear opens Settings again and keeps the focus
          if (!(await until(page, () => !!document.querySelector(".settingsPane")))) {
            throw new Error([...problems, ...found, "Enter after Close did not open Settings again from the gear"].join("\n"));
          }
          found.push(...(await focusLandsIn(page, gear, "the gear opening Settings")));
        }
      }

      await page.locator('[data-section="provider-setup"] button').focus();
      await page.keyboard.press("Enter");
      await page.locator(".settingsPane").waitFor();
      found.push(...(await focusLandsIn(page, ".settingsPane", "the panel's Open Settings → AI")));
      if (problems.length + found.length > 0) throw new Error([...problems, ...found].join("\n"));
    } finally {
      await context.close();
    }
  });
}
