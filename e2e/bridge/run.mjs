// Starts the real program with the browser host on the simulated desktop and drives its pages with
// Chromium: the page loads under its security policy, the bridge answers commands and carries events,
// and the desk shows the visible windows.
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, expectEqual, fail, report } from "../checks.mjs";
import { binary, launchBrowser, launchWithProfile, openPage, startProgram } from "../program.mjs";

const invokeIn = (target, cmd, args) =>
  target.evaluate(
    ([c, a]) =>
      window.__TAVIMORE_INTERNALS__.invoke(c, a).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ),
    [cmd, args],
  );

// Listens for one event in the page, then emits it through the back end and waits for it to come back.
const eventRoundTrip = (target, name, payload) =>
  target.evaluate(
    ([event, value]) =>
      new Promise((resolve, reject) => {
        const internals = window.__TAVIMORE_INTERNALS__;
        internals
          .listen(event, (message) => resolve(message.payload))
          .then(() => internals.emit(event, value))
          .catch(reject);
      }),
    [name, payload],
  );

// The files under `dir` that hold `text` (as UTF-8 or UTF-16).
const filesHolding = (dir, text) =>
  readdirSync(dir, { recursive: true }).filter((name) => {
    const path = join(dir, name);
    if (!statSync(path, { throwIfNoEntry: false })?.isFile()) return false;
    const bytes = readFileSync(path);
    return bytes.includes(Buffer.from(text)) || bytes.includes(Buffer.from(text, "utf16le"));
  });

async function main() {
  if (!existsSync(binary)) throw new Error(`no program at ${binary}: build the tavimore target first`);
  const dataDir = mkdtempSync(join(tmpdir(), "tavimore-e2e-bridge-"));
  const program = startProgram(dataDir);
  let browser;
  try {
    const { url, origin } = await program.started;
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });

    // The first visit carries the token; the cookie it sets admits the rest.
    const desk = await openPage(context, url);
    const main = await openPage(context, `${origin}/index.html`);

    await check("the main page loads under the security policy", async () => {
      expectEqual(main.response.status(), 200, "status");
      const policy = main.response.headers()["content-security-policy"] || "";
      if (!policy.includes("script-src 'self'")) throw new Error(`no policy on the page: ${policy}`);
      await main.page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
      expectEqual(main.problems, [], "problems on the page");
    });

    await check("the bridge is installed", async () => {
      expectEqual(await main.page.evaluate(() => typeof window.__TAVIMORE_INTERNALS__), "object", "internals");
      expectEqual(await main.page.evaluate(() => window.__TAVIMORE_INTERNALS__.currentWindow.label), "main", "label");
    });

    await check('invoke("get_platform") resolves "linux"', async () => {
      expectEqual(await invokeIn(main.page, "get_platform", {}), { ok: true, value: "linux" }, "answer");
    });

    await check("an unknown command rejects with its text", async () => {
      expectEqual(await invokeIn(main.page, "nope", {}), { ok: false, error: "Command nope not found" }, "answer");
    });

    await check("a framework command outside the permission set is refused", async () => {
      expectEqual(
        await invokeIn(main.page, "plugin:window|show", {}),
        { ok: false, error: "Command plugin:window|show not allowed by ACL" },
        "answer",
      );
    });

    await check("an event emitted by the page comes back through the event stream", async () => {
      expectEqual(await eventRoundTrip(main.page, "e2e-ping", { n: 1 }), { n: 1 }, "payload");
    });

    await check("a request without the token is refused", async () => {
      const response = await fetch(`${origin}/index.html`);
      expectEqual(response.status, 401, "status");
    });

    await check("the desk shows the visible main window and serves its page", async () => {
      const card = desk.page.locator('section.window[data-label="main"]');
      await card.waitFor({ state: "visible" });
      const hidden = await desk.page.locator('section.window[data-label="voice"]').isHidden();
      expectEqual(hidden, true, "voice card hidden");
      const frame = desk.page.frameLocator('section.window[data-label="main"] iframe');
      await frame.locator("#root > *").first().waitFor();
      const mainFrame = desk.page.frames().find((f) => f.url() === `${origin}/index.html`);
      if (!mainFrame) throw new Error("no frame of the main window");
      expectEqual(await invokeIn(mainFrame, "get_platform", {}), { ok: true, value: "linux" }, "answer in the desk");
      expectEqual(await eventRoundTrip(mainFrame, "e2e-desk-ping", "hi"), "hi", "event in the desk");
      expectEqual(desk.problems, [], "problems on the desk");
    });

    await check("on the desk a window closes by its button and the tray menu shows the main window again", async () => {
      const card = desk.page.locator('section.window[data-label="main"]');
      await card.locator("header button").click();
      await card.waitFor({ state: "hidden" });
      const show = desk.page.locator('#tray button[data-id="show"]');
      await show.click();
      await card.waitFor({ state: "visible" });
      expectEqual(desk.problems, [], "problems on the desk");
    });

    await check("on the desk a shown window's page gets the focus, and the page it leaves sees blur", async () => {
      const mainFrame = desk.page.frames().find((f) => f.url() === `${origin}/index.html`);
      if (!mainFrame) throw new Error("no frame of the main window");
      await desk.page.locator('section.window[data-label="main"] iframe').focus();
      await mainFrame.waitForFunction(() => document.hasFocus());
      await mainFrame.evaluate(() => {
        window.__e2eBlurred = false;
        window.addEventListener("blur", () => (window.__e2eBlurred = true), { once: true });
      });
      expectEqual(await invokeIn(mainFrame, "open_voice_pill", {}), { ok: true, value: null }, "answer");
      await desk.page.locator('section.window[data-label="voice"]').waitFor({ state: "visible" });
      const voiceFrame = desk.page.frames().find((f) => f.url().includes("window=voice"));
      if (!voiceFrame) throw new Error("no frame of the voice pill");
      await voiceFrame.waitForFunction(() => document.hasFocus());
      expectEqual(await mainFrame.evaluate(() => [window.__e2eBlurred, document.hasFocus()]), [true, false], "main page blurred");
      expectEqual(desk.problems, [], "problems on the desk");
    });

    await check("text typed into a window's text area stays out of the browser's saved session", async () => {
      const profile = mkdtempSync(join(tmpdir(), "tavimore-e2e-profile-"));
      const secret = `sk-e2e-${Date.now()}-not-for-the-session`;
      try {
        const person = await launchWithProfile(profile);
        try {
          const page = await person.newPage();
          await page.goto(url);
          await page.goto(`${origin}/index.html`);
          const input = page.locator("textarea").first();
          await input.fill(secret);
          // Leaving the page is when a browser files its form state with the session history.
          await page.goto(`${origin}/__tavimore/desk.css`);
        } finally {
          await person.close();
        }
        expectEqual(filesHolding(profile, secret), [], "profile files holding the typed text");
      } finally {
        rmSync(profile, { recursive: true, force: true });
      }
    });
  } finally {
    if (browser) await browser.close();
    program.child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  }
}

try {
  await main();
} catch (error) {
  fail("setup", error);
}
report({ listPasses: true });
