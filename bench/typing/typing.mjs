// A keystroke in the main window's input holding a long text, beside the same keystroke in a plain textarea
// holding the same text, both in one Chromium run. The main window runs its built page under a stand-in
// desktop shell (so everything the desktop does per keystroke runs); the text reaches its input as a
// selection from the inline palette does. A keystroke's time runs from its key-down to the first frame
// after it (a task posted from the next animation frame). Usage: node typing.mjs [keystrokes, default 40]
import { fileURLToPath } from "node:url";
import { installDesktop } from "../../e2e/frontend/desktop.mjs";
import { startServer } from "../../e2e/frontend/server.mjs";
import { launchBrowser } from "../../e2e/program.mjs";

const distDir = fileURLToPath(new URL("../../web/dist/", import.meta.url));
const keystrokes = Number(process.argv[2] ?? 40);
const sizes = [100 * 1024, 1024 * 1024];

// A text of `length` characters in lines of words, as a long document reads.
const longText = (length) => {
  const line = "The quick brown fox jumps over the lazy dog near the river bank today.\n";
  return line.repeat(Math.ceil(length / line.length)).slice(0, length);
};

// In the page: times each key from key-down to the frame after it; resolves with the list once `count`
// keys have been timed.
function timeKeys(count) {
  const area = document.querySelector("textarea");
  area.focus();
  area.setSelectionRange(area.value.length, area.value.length);
  window.__timings = [];
  if (window.__timed) return count;
  window.__timed = true;
  area.addEventListener(
    "keydown",
    () => {
      const start = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__timings.push(performance.now() - start), 0));
    },
    { capture: true },
  );
  return count;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const p90 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.9)];

async function measure(page) {
  await page.bringToFront();  // a page behind another gets one animation frame a second
  await page.evaluate(timeKeys, keystrokes);
  for (let i = 0; i < keystrokes; i++) {
    await page.keyboard.press(i % 5 === 4 ? "Backspace" : "x");
    await page.waitForFunction((n) => window.__timings.length >= n, i + 1);
  }
  return page.evaluate(() => window.__timings);
}

const { origin, close } = await startServer(distDir);
const browser = await launchBrowser();
try {
  for (const size of sizes) {
    const text = longText(size);
    const context = await browser.newContext({ viewport: { width: 980, height: 760 } });
    await context.addInitScript((stored) => {
      window.localStorage.setItem("tavimore:settings", stored);
      window.localStorage.setItem("tavimore:welcomeTour", JSON.stringify({ completed: true, dismissed: true }));
    }, JSON.stringify({ provider: "mock" }));
    await context.addInitScript(installDesktop, {
      label: "main",
      answers: { get_platform: "linux", list_history: [], read_clipboard_snapshot: { text: "", sourceApp: null }, clipboard_has_image_format: false, watch_clipboard: true },
    });
    const app = await context.newPage();
    await app.goto(`${origin}/index.html`, { waitUntil: "networkidle" });
    await app.waitForFunction(() => window.__e2eDesktop.listening("open-with-selection"));
    await app.evaluate((value) => window.__e2eDesktop.deliver("open-with-selection", value), text);
    await app.waitForFunction((n) => document.querySelector("textarea")?.value.length === n, text.length);
    const plain = await context.newPage();
    await plain.setContent("<textarea style='width: 900px; height: 300px'></textarea>");
    await plain.evaluate((value) => (document.querySelector("textarea").value = value), text);
    // Alternated in rounds, so that a busy machine weighs on both alike.
    if (process.env.TYPING_TRY) await app.evaluate(process.env.TYPING_TRY);
    const timings = { app: [], plain: [] };
    for (let round = 0; round < 2; round++) {
      timings.plain.push(...(await measure(plain)));
      timings.app.push(...(await measure(app)));
    }
    const kib = size / 1024;
    console.log(
      `typing: ${kib} KiB in the input, ms per keystroke (median / 90th percentile over ${timings.app.length}): ` +
        `main window ${median(timings.app).toFixed(1)} / ${p90(timings.app).toFixed(1)}; ` +
        `plain textarea ${median(timings.plain).toFixed(1)} / ${p90(timings.plain).toFixed(1)}; ` +
        `ratio of medians ${(median(timings.app) / median(timings.plain)).toFixed(2)}`,
    );
    await context.close();
  }
} finally {
  await browser.close();
  await close();
}
