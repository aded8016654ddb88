// Every view and dialog of the five windows, brought into each of its states through a stand-in desktop,
// in light and dark and in a few languages that stress the layout (long German words, Arabic right to
// left, Japanese). Each state is measured for text that does not fit or overlaps; screenshots of English
// and Arabic are kept for a person to look at.
import { deliver, patchStoredSettings } from "./desktop.mjs";
import { findMisfits, findOverlaps } from "./fit.mjs";

const viewLanguages = ["en", "de", "ar", "ja"];
const screenshotLanguages = new Set(["en", "ar"]);

// A small picture that reads as a screenshot: a window with a title bar and two lines of text.
const image = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180"><rect width="320" height="180" fill="#dfe6f0"/>' +
    '<rect x="20" y="20" width="280" height="140" rx="6" fill="#fff"/><rect x="20" y="20" width="280" height="24" rx="6" fill="#5b6b8c"/>' +
    '<rect x="36" y="64" width="200" height="10" fill="#9aa5b8"/><rect x="36" y="86" width="150" height="10" fill="#9aa5b8"/></svg>',
)}`;
const editor = { name: "Text Editor", id: "gedit", path: "/usr/bin/gedit" };
const terminal = { name: "Terminal", id: "xterm", path: "/usr/bin/xterm" };
const minutesAgo = (m) => new Date(Date.now() - m * 60_000).toISOString();

const history = [
  { id: 3, text: "Meeting notes for Friday: agenda, budget review and the hiring plan for next quarter.", createdAt: minutesAgo(1), sensitive: false, source: "user", kind: "text" },
  { id: 2, text: "A shorter summary of the notes.", createdAt: minutesAgo(20), sensitive: false, source: "summarize", kind: "text" },
  { id: 1, text: "", createdAt: minutesAgo(90), sensitive: false, source: "user", kind: "image", thumb: image, width: 1280, height: 720 },
];

const usage = { requests: 12, inputTokens: 3400, outputTokens: 1200, totalTokens: 4600 };

export const mainDesktop = {
  label: "main",
  answers: {
    get_platform: "linux",
    list_history: history,
    read_clipboard_snapshot: {
      $sequence: [
        { text: "", sourceApp: null },
        { text: "Draft reply to the supplier about the delivery dates.", sourceApp: editor },
        { text: "password: hunter22", sourceApp: terminal },
      ],
    },
    save_history: {
      $sequence: [
        { kept: true, id: 4, reason: null, rowCount: 4 },
        { kept: false, id: null, reason: "sensitive (not persisted)", rowCount: 4 },
      ],
    },
    clipboard_has_image_format: false,
    list_running_apps: [editor, terminal],
    get_ai_usage: usage,
    has_api_key: false,
    has_managed_session: false,
    list_ollama_models: [],
    set_global_shortcuts: "Shortcuts registered (panel: Alt+V, inline: Alt+Shift+V, capture: Alt+Shift+S, voice: Alt+Shift+R).",
    run_ai_action: { $hold: true },
    "plugin:updater|status": { configured: true },
    "plugin:updater|check": { $throw: "The update server could not be reached." },
    set_api_key: { $throw: "keyring set error: the keyring did not store it (its unlock prompt was dismissed or the request refused)" },
  },
};

const paletteDesktop = {
  label: "image_palette",
  answers: {
    clipboard_image_preview: { dataUrl: image, signature: "1x1:4:0" },
    has_api_key: false,
    run_image_ai_action: { result: "A chart of monthly sales, rising from March to June.", thumbnailDataUrl: image },
  },
};

const captureDesktop = {
  label: "capture_overlay",
  answers: { get_overlay_monitor_info: { logicalWidth: 800, logicalHeight: 600, scaleFactor: 1 } },
};

const voiceDesktop = {
  label: "voice",
  answers: {
    // the recorder runs until the pill stops it: a slow state check must not see it end on its own
    voice_recording_active: true,
    voice_stop_recording: { audioBase64: "UklGRg==", durationSecs: 3.4, sampleRate: 16000 },
    run_audio_transcription: "Remind me to send the quarterly report to the team before Friday noon.",
    run_ai_action: "Remind me to send the quarterly report to the team before noon on Friday.",
  },
};

/** Measures states and collects one line per problem. */
function stateLog(page) {
  const lines = [];
  return {
    lines,
    async measure(state, scope = null) {
      await twoFrames(page);
      for (const m of await page.evaluate(findMisfits, scope)) lines.push(`${state}: "${m.label}" ${m.problem}`);
      for (const m of await page.evaluate(findOverlaps, scope)) lines.push(`${state}: "${m.label}" ${m.problem}`);
    },
    expect(state, ok, what) {
      if (!ok) lines.push(`${state}: ${what}`);
    },
  };
}

const computed = (page, selector, property, pseudo = null) =>
  page.locator(selector).first().evaluate((el, [name, p]) => getComputedStyle(el, p).getPropertyValue(name), [property, pseudo]);

const mirrored = (transform) => transform.startsWith("matrix(-1");

const twoFrames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/** Waits for a state to show, then gives the page the window size it asked the desktop for, as the back end would. */
async function followWindow(page, ready) {
  if (ready) await page.locator(ready).first().waitFor();
  await twoFrames(page);
  const size = await page.evaluate(() => window.__e2eDesktop.size);
  if (size) await page.setViewportSize({ width: Math.ceil(size.width), height: Math.ceil(size.height) });
  await twoFrames(page);
}

async function rest(page) {
  await page.mouse.move(0, 0);
  await page.evaluate(() => document.activeElement?.blur());
}

/**
 * The language menu hangs from the flag's right edge (its left edge, right to left) on its first and
 * fifth opening; the top bar keeps its height.
 */
async function checkLanguageMenu(page, log, rtl, shoot) {
  const button = page.locator('.languageSelector button[aria-haspopup="menu"]');
  const barHeight = async () => (await page.locator(".topbar").boundingBox()).height;
  const before = await barHeight();
  for (let opening = 1; opening <= 5; opening++) {
    await button.click();
    const menu = page.locator(".languageSelector .menu");
    await menu.waitFor();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    if (opening === 1 || opening === 5) {
      const flag = await button.boundingBox();
      const box = await menu.boundingBox();
      const state = `language menu, opening ${opening}`;
      const [edge, flagEdge] = rtl ? [box.x, flag.x] : [box.x + box.width, flag.x + flag.width];
      log.expect(state, Math.abs(edge - flagEdge) <= 1, `menu's edge at ${edge}, flag's at ${flagEdge}`);
      log.expect(state, box.y >= flag.y + flag.height, `top ${box.y} above the flag's bottom ${flag.y + flag.height}`);
      log.expect(state, (await barHeight()) === before, `top bar ${await barHeight()} px high, was ${before}`);
      if (opening === 1) {
        await log.measure(state, ".languageSelector .menu");
        // the flag keeps the focus the click gave it; its tip must not cover the menu
        const items = await menu.locator('[role="menuitemradio"]').first().boundingBox();
        const pill = (await page.locator(".tipPill").count()) > 0 ? await page.locator(".tipPill").boundingBox() : null;
        log.expect(state, !pill || pill.y + pill.height <= items.y || pill.y >= items.y + items.height, "a tip covers the first language");
        await shoot("main-language-menu");
      }
    }
    await button.click();
    await menu.waitFor({ state: "detached" });
  }
}

async function checkMainWindow(page, { log, shoot, rtl }) {
  await page.locator(".welcomeTourCard").waitFor();
  await log.measure("welcome tour", ".welcomeTourCard");
  await shoot("main-tour");
  await page.locator(".welcomeTourActions button.primary").click();
  await page.locator(".welcomeTourStep", { hasText: "2" }).waitFor();
  await twoFrames(page);
  await log.measure("welcome tour, step 2", ".welcomeTourCard");
  const [back, next] = await page.locator(".welcomeTourNav button").evaluateAll((buttons) => buttons.map((b) => b.getBoundingClientRect().top));
  log.expect("welcome tour, step 2", back === next, `Back at ${back} px, Next at ${next} px`);
  await shoot("main-tour-step-2");
  await page.locator(".welcomeTourActions button").first().click();
  await page.locator(".welcomeTourCard").waitFor({ state: "detached" });

  await page.locator(".historyCard").nth(2).waitFor();
  await checkLanguageMenu(page, log, rtl, shoot);

  // the watch's polls have recorded a kept copy and a refused secret by now
  await page.locator(".activityChip.ignored").waitFor();
  await log.measure("panel");
  const chips = await page.locator(".activityChipDisposition").allTextContents();
  log.expect("activity", chips.length === 2 && chips[0] !== chips[1], `chips read ${JSON.stringify(chips)}`);
  await rest(page);
  await shoot("main-panel");
  await page.locator(".panel").evaluate((panel) => (panel.scrollTop = panel.scrollHeight));
  await shoot("main-activity");
  await page.locator(".panel").evaluate((panel) => (panel.scrollTop = 0));

  // the refused secret is in the input, so the actions are off: a plain text opens them again
  await page.locator(".inputWrap textarea").fill("Please check this short note before Friday.");
  await page.locator('.actionChipSplit button[aria-haspopup="menu"]').click();
  await log.measure("translate menu", ".translateMenu");
  await shoot("main-translate-menu");
  await page.keyboard.press("Escape");

  if (rtl) {
    log.expect("right to left", mirrored(await computed(page, ".activityChipArrow", "transform")), "activity arrow not mirrored");
    log.expect("right to left", (await computed(page, ".historySwitch", "transform", "::after")).includes("-13"), "history switch thumb not mirrored");
    log.expect("right to left", (await computed(page, ".actionChipSplit > button:last-child", "box-shadow")).includes("-1px"), "translate chip divider not mirrored");
  }

  await page.locator(".actionGrid > button").first().click();
  await page.locator(".workingOverlay").waitFor();
  await log.measure("working", ".workingOverlay");
  await shoot("main-working");
  await page.evaluate(() => window.__e2eDesktop.release("Here is the rewritten text, ready to paste:\n\nThe meeting moves to Friday at ten."));
  await page.locator(".workingOverlay").waitFor({ state: "detached" });
  await log.measure("result", ".result");
  await rest(page);
  await shoot("main-result");
  await page.evaluate(() => {
    window.__e2eDesktop.answers.run_ai_action = { $throw: "not signed in" };
  });
  await page.locator(".actionGrid > button").first().click();
  await page.locator(".signInCta").waitFor();
  await log.measure("sign-in call", ".result");
  await shoot("main-sign-in-call");

  await page.evaluate((preview) => {
    Object.assign(window.__e2eDesktop.answers, { clipboard_has_image_format: true, clipboard_image_preview: preview });
    window.dispatchEvent(new Event("focus"));
  }, { dataUrl: image, signature: "1x1:4:0" });
  await page.locator(".imageThumbnail").waitFor();
  await log.measure("clipboard image");
  if (rtl) log.expect("right to left", mirrored(await computed(page, ".actionArrow", "transform")), "image action arrow not mirrored");
  await rest(page);
  await shoot("main-image");
  await page.locator('.actionAreaHeader .paletteDensitySeg button').first().click();
  await log.measure("clipboard image, icons only", ".actionArea");
  await shoot("main-image-icons");

  await page.locator(".clipboardStripActions > button:not(.iconButton):not(.historySwitch)").click();
  await page.locator(".confirmModal").waitFor();
  await log.measure("confirm dialog", ".confirmModal");
  await shoot("main-confirm");
  await page.locator(".confirmModalCancel").click();


  await page.locator(".topbarActions > button.primary").click();
  await page.locator(".signInCard").waitFor();
  await log.measure("sign-in dialog", ".signInCard");
  const close = await page.locator(".signInClose").boundingBox();
  const card = await page.locator(".signInCard").boundingBox();
  log.expect("sign-in dialog", close.y < card.y + 40, "the close button is not at the top of the card");
  await shoot("main-sign-in");
  await page.locator(".signInClose").click();

  await page.locator('[data-tour-anchor="settings-button"]').click();
  const tabs = page.locator('.settingsRail [role="tab"]');
  await tabs.first().waitFor();
  const border = { left: await computed(page, ".settingsRail", "border-left-width"), right: await computed(page, ".settingsRail", "border-right-width") };
  log.expect("settings rail", rtl ? border.left === "1px" && border.right === "0px" : border.right === "1px" && border.left === "0px", `border ${JSON.stringify(border)}`);
  if (rtl) log.expect("right to left", mirrored(await computed(page, ".settingsRailToggle svg", "transform")), "rail chevron not mirrored");
  const names = ["ai", "actions", "general", "shortcut", "history", "ignored", "about"];
  for (const [index, name] of names.entries()) {
    // the tab before was left scrolled to its end: each tab opens at its top
    if (index > 0) await page.locator(".settingsPane").evaluate((pane) => (pane.scrollTop = pane.scrollHeight));
    await tabs.nth(index).click();
    const scrolled = await page.locator(".settingsPane").evaluate((pane) => pane.scrollTop);
    log.expect(`settings, ${name}`, scrolled === 0, `the pane opens scrolled by ${scrolled} px`);
    await log.measure(`settings, ${name}`, ".settingsView");
    if (name === "shortcut") {
      // the back end's English sentence reads left to right to its full stop, in a right-to-left pane too
      const order = await page.locator('.settingsPane [role="status"]').evaluate((status) => {
        const text = status.querySelector("bdi")?.firstChild ?? status.firstChild;
        const at = (i) => {
          const range = document.createRange();
          range.setStart(text, i);
          range.setEnd(text, i + 1);
          return range.getBoundingClientRect().left;
        };
        return { first: at(0), stop: at(text.length - 1), last: text.textContent.at(-1) };
      });
      log.expect("settings, shortcut", order.last === "." && order.stop > order.first, `status line reads ${JSON.stringify(order)}`);
    }
    if (name === "ai") {
      const hosted = await page.locator('[data-section="providers"] > .providerCard').boundingBox();
      const grid = await page.locator(".providerGrid").boundingBox();
      log.expect("settings, ai", Math.abs(hosted.width - grid.width) <= 1, `the hosted card is ${hosted.width} px wide, the grid ${grid.width} px`);
    }
    if (name === "general" && rtl) {
      const on = page.locator(".switch.on");
      if ((await on.count()) > 0) log.expect("right to left", (await computed(page, ".switch.on", "transform", "::after")).includes("-15"), "switch thumb not mirrored");
    }
    await rest(page);
    await shoot(`settings-${name}`);
    if (name === "ignored") {
      await page.locator(".settingsPane .field button.primary").first().click();
      await page.locator(".appPickerCard").waitFor();
      await log.measure("ignored-apps picker", ".appPickerCard");
      await shoot("settings-ignored-picker");
      await page.keyboard.press("Escape");
      await page.locator(".appPickerCard").waitFor({ state: "detached" });
    }
  }
  await page.locator(".aboutActions button", { hasText: /./ }).nth(3).click();
  await page.locator(".updateBanner.updateBannerError").waitFor();
  await log.measure("update failed", ".updateBanner");
  await rest(page);
  await shoot("settings-update-failed");
  await page.locator(".settingsRailToggle").click();
  await log.measure("settings, rail collapsed", ".settingsRail");
  await shoot("settings-collapsed");

  // A key the keyring refused: said beside the field, which keeps the typed key.
  await page.locator(".settingsRailToggle").click();
  await tabs.nth(0).click();
  await page.locator('[data-section="providers"] button', { hasText: "OpenAI" }).click();
  await page.locator("#apiKey").fill("sk-typed-key");
  await page.locator("#apiKey").locator("xpath=../following-sibling::div[1]/button").first().click();
  await page.locator('.settingsPane [role="alert"]').waitFor();
  log.expect("key refused", (await page.locator("#apiKey").inputValue()) === "sk-typed-key", "the field lost the typed key");
  await page.locator('.settingsPane [role="alert"]').scrollIntoViewIfNeeded();
  await log.measure("settings, key refused", ".settingsView");
  await rest(page);
  await shoot("settings-ai-key-refused");
}

const answerText = "A short answer, ready to paste.";
// One character over the length that asks before sending.
export const longText = "x".repeat(100_001);

async function checkInlineOverlay(page, { log, shoot }) {
  const settle = (ready) => followWindow(page, ready);
  const open = async (settings, selection = "Please check this short note before Friday.") => {
    await patchStoredSettings(page, settings);
    await deliver(page, "inline-overlay-config", { icon: null, selection, sourceApp: null });
  };
  // Each text box spans the card's content box.
  const fills = async (state, selector) => {
    const widths = await page.evaluate((sel) => {
      const card = document.querySelector(".inlinePalette");
      const style = getComputedStyle(card);
      const inner = card.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return { box: document.querySelector(sel).getBoundingClientRect().width, inner };
    }, selector);
    log.expect(state, widths.box >= widths.inner - 1, `${selector} is ${widths.box} px wide in a card of ${widths.inner} px`);
  };

  // the icon at a selection, with its first-time hint, hovered
  await page.setViewportSize({ width: 320, height: 60 });
  await deliver(page, "selection-detected", { x: 100, y: 100 });
  await page.locator(".inlineIconWrap").waitFor();
  await deliver(page, "inline-icon-hover", true);
  await log.measure("icon");
  await shoot("overlay-icon");

  await open({ compactMiniPalette: false, paletteActionDisplay: "label" });
  await settle(".inlinePaletteGrid");
  await log.measure("palette", ".inlinePalette");
  await fills("palette", ".inlinePreviewEditor");
  await shoot("overlay-palette");
  await open({ paletteActionDisplay: "icon" });
  await settle('.inlinePaletteGrid[data-density="icon"]');
  await log.measure("palette, icons only", ".inlinePalette");
  await shoot("overlay-palette-icons");
  await open({ paletteActionDisplay: "label" });
  await settle('.inlinePaletteGrid[data-density="label"]');
  await page.locator('.inlinePalette button[aria-haspopup="menu"]').click();
  await settle(".translatePicker");
  await log.measure("translate picker", ".inlinePalette");
  await shoot("overlay-translate");
  // a text over the length limit: the question sits on the card; declining sends nothing and says so
  await open({ compactMiniPalette: true }, longText);
  await settle(".inlinePaletteFavorites");
  await page.locator(".inlinePaletteFavorites .inlineChip").first().click();
  await settle(".inlinePalette .confirmModal");
  await log.measure("long-text question", ".inlinePalette");
  const onCard = await page.evaluate(() => {
    const [card, question] = [".inlinePalette", ".confirmModalOverlay"].map((s) => document.querySelector(s).getBoundingClientRect());
    return question.left >= card.left && question.right <= card.right && question.top >= card.top && question.bottom <= card.bottom;
  });
  log.expect("long-text question", onCard, "the question reaches past the card");
  await shoot("overlay-long-text");
  await page.keyboard.press("Escape");
  await settle(".inlinePaletteFavorites");
  await page.locator(".inlineNotice:not(:empty)").waitFor();
  const runs = await page.evaluate(() => window.__e2eDesktop.calls.filter((c) => c.cmd === "run_ai_action").length);
  log.expect("long text declined", runs === 0, "the text was sent after Escape");
  await log.measure("long text declined", ".inlinePalette");
  await shoot("overlay-long-text-not-sent");
  await open({ compactMiniPalette: false });
  await settle(".inlinePaletteGrid");
  await page.locator(".inlinePaletteGrid .inlineChip").first().click();
  await settle(".inlineResult textarea");
  await log.measure("result", ".inlinePalette");
  await fills("result", ".inlineResult textarea");
  await shoot("overlay-result");
}

async function checkCapture(page, { log, shoot }) {
  await page.locator(".capture-toolbar").waitFor();
  await page.mouse.move(200, 200);
  await page.mouse.down();
  await page.mouse.move(420, 330, { steps: 4 });
  await page.locator(".capture-dimensions").waitFor();
  await log.measure("capture");
  await shoot("capture");
  await page.mouse.up();
}

async function checkImagePalette(page, { log, shoot }) {
  // true when the card still scrolls in the window it asked for
  const settle = async () => {
    await followWindow(page);
    return page.locator(".imagePalette").evaluate((card) => card.scrollHeight > card.clientHeight + 1);
  };
  await page.locator(".imagePaletteThumb").waitFor();
  log.expect("palette, needs setup", !(await settle()), "the card scrolls in the window it asked for");
  await log.measure("palette, needs setup", ".imagePalette");
  await shoot("palette-needs-setup");
  await patchStoredSettings(page, { provider: "ollama" });
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await page.locator(".imageActionColumn button:not(:disabled)").first().waitFor();
  log.expect("palette", !(await settle()), "the card scrolls in the window it asked for");
  await log.measure("palette", ".imagePalette");
  await shoot("palette");
  await page.locator(".imagePaletteHeader .paletteDensitySeg button").first().click();
  await settle();
  await log.measure("palette, icons only", ".imagePalette");
  await shoot("palette-icons");
  await page.locator(".imageActionColumn button").first().click();
  await page.locator(".imagePaletteResultText").waitFor();
  log.expect("palette result", !(await settle()), "the card scrolls in the window it asked for");
  await log.measure("palette result", ".imagePalette");
  await shoot("palette-result");
}

async function checkVoicePill(page, { log, shoot }) {
  // each step: what the user presses, the state it leads to, and the state's name
  const steps = [
    [null, ".voiceRecordBtn", "ready"],
    [".voiceRecordBtn", ".voiceWave", "recording"],
    [".voiceStop", ".voicePlayBtn", "review"],
    [".voicePillBody button.primary", ".voiceResultBox", "result"],
    ['.voiceResultActions button[aria-haspopup="menu"]', ".voiceTranslatePicker", "translate"],
  ];
  await deliver(page, "voice-summon", null);
  for (const [press, ready, name] of steps) {
    if (press) await page.locator(press).click();
    await followWindow(page, ready);
    await log.measure(`voice, ${name}`, ".voicePill");
    await shoot(`voice-${name}`);
  }
  await page.keyboard.press("Escape");
  await page.locator(".voicePillMinimize").click();
  await followWindow(page, ".voicePillCollapsed");
  await page.locator(".voicePillCollapsed").hover();
  await log.measure("voice, collapsed", ".voicePillCollapsed");
  await shoot("voice-collapsed");
}

// The first moments after start: the history and the stored-key answer are still on their way.
const startingDesktop = {
  label: "main",
  answers: { ...mainDesktop.answers, list_history: { $hold: true }, has_api_key: { $hold: true } },
};

async function checkMainStarting(page, { log, shoot }) {
  await page.locator(".welcomeTourCard").waitFor();
  await page.locator(".welcomeTourActions button").first().click();
  await page.locator(".historyLoading").waitFor();
  log.expect("start-up", (await page.locator(".inputSection .banner").count()) === 0, "no key banner before the answers");
  await log.measure("start-up");
  await shoot("main-starting");
}

export const views = [
  { kind: "main", desktop: mainDesktop, settings: { provider: "mock", showRecentActivity: true }, run: checkMainWindow },
  { kind: "main", title: "main start-up", desktop: startingDesktop, settings: { provider: "openai" }, run: checkMainStarting },
  { kind: "overlay", desktop: { label: "inline_overlay", answers: { run_ai_action: answerText } }, settings: { provider: "mock" }, run: checkInlineOverlay },
  { kind: "capture", desktop: captureDesktop, settings: {}, run: checkCapture },
  { kind: "image-palette", desktop: paletteDesktop, settings: { provider: "openai" }, run: checkImagePalette },
  { kind: "voice", desktop: voiceDesktop, settings: { provider: "openai" }, run: checkVoicePill },
];

/** Adds one check per window, language and mode to the run. */
export async function checkViews({ browser, origin, check, openPage, windows, shotsDir }) {
  for (const view of views) {
    const win = windows.find((w) => w.kind === view.kind);
    for (const code of viewLanguages) {
      for (const mode of ["light", "dark"]) {
        await check(`${view.title ?? view.kind} views fit and read right, ${code} ${mode}`, async () => {
          const settings = { ...view.settings, language: code, theme: mode };
          const { context, page, problems } = await openPage(browser, origin, win, settings, mode, view.desktop);
          try {
            const log = stateLog(page);
            const shoot = async (name) => {
              if (screenshotLanguages.has(code)) await page.screenshot({ path: `${shotsDir}views/${name}-${code}-${mode}.png` });
            };
            await view.run(page, { log, shoot, rtl: code === "ar" });
            if (problems.length + log.lines.length > 0) throw new Error([...problems, ...log.lines].join("\n"));
          } finally {
            await context.close();
          }
        });
      }
    }
  }
}
