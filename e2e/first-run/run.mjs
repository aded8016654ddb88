// A new user's first minutes with the real program: without a managed deployment nothing offers a sign-in
// that cannot work, no provider is chosen until the person picks one (the actions and the tour lead to
// Settings → AI), and the managed card says why; with a deployment (a fake of the service on 127.0.0.1)
// sign-in is offered and works as before; the voice pill names the provider the user picked last when it is
// summoned again; the inline palette without a provider says so and leads to Settings → AI; a slow
// provider (a fake Ollama on 127.0.0.1 that answers only when told) can be cancelled from the working state,
// which ends the request and leaves the result panel on the text it showed, while Escape only hides the
// window and the run's answer is there when it comes back; a start that fails prints no address to open.
// Screenshots go to artifacts/e2e-first-run.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { check, expectEqual, fail, report } from "../checks.mjs";
import { binary, launchBrowser, openPage, startProgram } from "../program.mjs";

const shotsDir = fileURLToPath(new URL("../../artifacts/e2e-first-run/", import.meta.url));
const locale = (code) => JSON.parse(readFileSync(fileURLToPath(new URL(`../../web/src/i18n/locales/${code}.json`, import.meta.url)), "utf8"));
const en = locale("en");
const signInPattern = /sign in/i;

/** A stand-in for the managed service: e-mail code sign-in, account status and the AI function. */
function startFakeService() {
  const requests = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      requests.push({ method: req.method, path: req.url, authorization: req.headers.authorization });
      const json = (status, value) => {
        res.writeHead(status, { "content-type": "application/json" });
        res.end(JSON.stringify(value));
      };
      const route = `${req.method} ${req.url}`;
      if (route === "OPTIONS /functions/v1/ai-action") return json(204, {});
      if (route === "POST /auth/v1/otp") return json(200, {});
      if (route === "POST /auth/v1/verify") return json(200, { access_token: "at-e2e", refresh_token: "rt-e2e", expires_in: 3600 });
      if (route === "GET /functions/v1/account-status") return json(200, { email: "new.user@example.com" });
      if (route === "POST /functions/v1/ai-action" && req.headers.authorization === "Bearer at-e2e") return json(200, { result: "Managed answer." });
      return json(404, { error: "not here" });
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, requests, url: `http://127.0.0.1:${server.address().port}` })));
}

/** One program run with its own data and configuration folders; `deployment` is written as deployment.json. */
async function withProgram(deployment, body) {
  const dataDir = mkdtempSync(join(tmpdir(), "tavimore-e2e-first-run-"));
  const configHome = join(dataDir, "config");
  mkdirSync(join(configHome, "tavimore"), { recursive: true });
  if (deployment) writeFileSync(join(configHome, "tavimore", "deployment.json"), JSON.stringify(deployment));
  const program = startProgram(join(dataDir, "data"), { XDG_CONFIG_HOME: configHome });
  try {
    await body(await program.started);
  } finally {
    program.child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  }
}

/** A browser context admitted by the program's token; `stored` web storage is set before any page loads. */
async function admittedContext(browser, address, stored = {}, colorScheme = "light") {
  const context = await browser.newContext({ viewport: { width: 980, height: 760 }, colorScheme });
  await context.addInitScript((entries) => {
    for (const [key, value] of Object.entries(entries)) if (window.localStorage.getItem(key) === null) window.localStorage.setItem(key, value);
  }, stored);
  const admitted = await context.request.get(address.url);
  expectEqual(admitted.status(), 200, "admission");
  return context;
}

async function openMain(context, address) {
  const main = await openPage(context, `${address.origin}/index.html`);
  await main.page.locator(".shell").waitFor();
  return main;
}

/** A verb of the simulated desktop's control surface (the person's keyboard, clipboard and windows). */
async function control(context, address, verb, body = {}) {
  const answer = await context.request.post(`${address.origin}/__control/${verb}`, { data: body });
  const reply = await answer.json();
  if (!reply.ok) throw new Error(`${verb}: ${reply.error}`);
  return reply.value;
}

const windowShown = async (context, address, label) =>
  (await control(context, address, "list_windows")).some((view) => view.label === label && view.visible);

async function untilShown(context, address, label, shown) {
  for (let i = 0; i < 600; i++) {
    if ((await windowShown(context, address, label)) === shown) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`gave up waiting for the ${label} window to be ${shown ? "shown" : "hidden"}`);
}

/** Every button on the page whose text or accessible name offers a sign-in. */
const signInButtons = (page) =>
  page.evaluate(
    (pattern) =>
      [...document.querySelectorAll("button")]
        .map((b) => `${b.textContent ?? ""} ${b.getAttribute("aria-label") ?? ""}`.trim())
        .filter((text) => new RegExp(pattern, "i").test(text)),
    signInPattern.source,
  );

/** Walks the welcome tour to its last step; returns the step label of the first and the last button's text. */
async function walkTour(page) {
  const card = page.locator(".welcomeTourCard");
  await card.waitFor();
  const first = (await card.textContent()).match(/Step 1 of \d+/)?.[0];
  const seen = new Set();
  for (;;) {
    for (const text of await signInButtons(page)) seen.add(text);
    const next = card.getByRole("button", { name: en.welcomeTour.next, exact: true });
    if ((await next.count()) === 0) break;
    await next.click();
  }
  const last = await card.locator("button.primary").textContent();
  return { first, last, signInSeen: [...seen] };
}

async function runRewrite(page, text) {
  await page.getByPlaceholder(en.panel.textPlaceholder).fill(text);
  await page.getByRole("button", { name: "Rewrite", exact: true }).click();
  await page.locator(".workingOverlay").waitFor({ state: "detached" });
}

async function openAiSettings(page) {
  await page.getByRole("button", { name: en.panel.settingsTip, exact: true }).click();
  await page.getByRole("tab", { name: en.settings.tabs.AI, exact: true }).click();
  await page.locator('[data-section="providers"]').waitFor();
}

const shot = (page, name) => page.screenshot({ path: join(shotsDir, `${name}.png`) });

let nextPid = 4100;

/** Selects `text` in an application of the simulated desktop and presses the inline shortcut; the overlay's
 * page is sized as its window then is. */
async function paletteOnSelection(context, address, overlay, text) {
  // the view is drawn (its language loaded) and, a frame later, listens for the back end's events
  await overlay.waitForFunction(() => document.querySelector("#root > div") !== null);
  await overlay.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  const { window } = await control(context, address, "open_app", { pid: nextPid++, path: "/usr/bin/mousepad", title: "Notes", document: text });
  await control(context, address, "select_text", { window, text });
  await control(context, address, "press_shortcut", { accelerator: "Alt+Shift+V" });
  await overlay.locator(".inlinePalette").waitFor();
  await untilShown(context, address, "inline_overlay", true);
  const view = (await control(context, address, "list_windows")).find((w) => w.label === "inline_overlay");
  await overlay.setViewportSize({ width: Math.round(view.logicalWidth), height: Math.round(view.logicalHeight) });
}

async function withoutDeployment(browser) {
  await withProgram(undefined, async (address) => {
    const context = await admittedContext(browser, address);
    const { page, problems } = await openMain(context, address);

    await check("without a deployment: the tour has seven steps and ends by asking for a provider, without a sign-in", async () => {
      const tour = await walkTour(page);
      expectEqual(tour.first, "Step 1 of 7", "first step");
      expectEqual(tour.last, en.panel.openSettingsAi, "last button");
      expectEqual(tour.signInSeen, [], "sign-in buttons during the tour");
      await page.locator(".welcomeTourCard", { hasText: en.welcomeTour.steps.provider.title }).waitFor();
      await shot(page, "no-provider-tour-en-light");
      await page.locator(".welcomeTourCard button.primary").click();
      await page.getByRole("tab", { name: en.settings.tabs.AI, selected: true }).waitFor();
      await page.getByRole("button", { name: en.panel.settingsTip, exact: true }).click();
    });

    await check("without a deployment: no sign-in button or banner in the panel", async () => {
      expectEqual(await signInButtons(page), [], "sign-in buttons");
      expectEqual(await page.locator(".signInBanner").count(), 0, "sign-in banners");
    });

    await check("without a deployment: no provider is chosen; the actions say so and lead to Settings → AI", async () => {
      await page.getByPlaceholder(en.panel.textPlaceholder).fill("please rewrite this sentence");
      await page.getByText(en.panel.chooseProvider).waitFor();
      expectEqual(await page.getByRole("button", { name: "Rewrite", exact: true }).isDisabled(), true, "Rewrite disabled");
      await shot(page, "no-provider-actions-en-light");
      await page.locator('[data-section="provider-setup"]').getByRole("button", { name: en.panel.openSettingsAi }).click();
      await page.getByRole("tab", { name: en.settings.tabs.AI, selected: true }).waitFor();
      expectEqual(await signInButtons(page), [], "sign-in buttons");
      await page.getByRole("button", { name: en.panel.settingsTip, exact: true }).click();
    });

    await check("without a deployment: the managed card says it is not in this build, and no sign-in is offered", async () => {
      await openAiSettings(page);
      const card = page.getByRole("button", { name: /Tavimore Managed AI/ });
      expectEqual((await card.textContent()).includes(en.settings.ai.managed.unavailable), true, "card says why");
      expectEqual(await card.getAttribute("aria-disabled"), "true", "card disabled");
      expectEqual(await page.locator('[data-section="providers"] .providerCard[aria-pressed="true"]').count(), 0, "cards shown as chosen");
      expectEqual(await page.locator('[data-section="providers"] .providerCard.selected').count(), 0, "cards drawn as chosen");
      expectEqual(await page.locator('[data-section="account"]').count(), 0, "account section");
      expectEqual(await signInButtons(page), [], "sign-in buttons");
      await shot(page, "no-deployment-ai-settings-en-light");
    });

    await check("without a deployment: the inline palette has no provider either, says so and leads to Settings → AI", async () => {
      await page.getByRole("button", { name: en.panel.settingsTip, exact: true }).click();
      const { page: overlay, problems: overlayProblems } = await openPage(context, `${address.origin}/index.html?window=overlay`);
      await paletteOnSelection(context, address, overlay, "please rewrite this sentence");
      const setup = overlay.locator('[data-section="provider-setup"]');
      expectEqual(await setup.locator("span").textContent(), en.panel.chooseProvider, "the note");
      expectEqual(await overlay.getByRole("button", { name: "Rewrite", exact: true }).count(), 0, "Rewrite offered");
      expectEqual(await overlay.locator(".providerBadge").count(), 0, "provider chip");
      expectEqual(await overlay.getByRole("textbox", { name: "Editable captured text" }).inputValue(), "please rewrite this sentence", "the text");
      await shot(overlay, "no-provider-palette-en-light");
      await setup.getByRole("button", { name: en.panel.openSettingsAi, exact: true }).click();
      await untilShown(context, address, "inline_overlay", false);
      await untilShown(context, address, "main", true);
      await page.getByRole("tab", { name: en.settings.tabs.AI, selected: true }).waitFor();
      expectEqual(overlayProblems, [], "problems on the palette");
      await overlay.close();
    });

    await check("the voice pill names the provider picked since it started, when summoned again", async () => {
      await page.getByRole("button", { name: /^Anthropic/ }).click();
      const voice = await openPage(context, `${address.origin}/index.html?window=voice`);
      await voice.page.getByText(en.voice.needsOpenAi).waitFor();
      expectEqual((await voice.page.locator("body").textContent()).includes("Tavimore Managed AI"), false, "no hosted provider on the pill");
      await page.getByRole("button", { name: /^OpenAI/ }).click();
      await page.getByRole("button", { name: en.panel.settingsTip, exact: true }).click();
      await page.getByRole("button", { name: en.voice.recordButton, exact: true }).click();
      await voice.page.locator(".voiceRecordBtn").waitFor();
      const header = await voice.page.locator(".voicePillHeader").textContent();
      expectEqual(header.includes("OpenAI"), true, `header names OpenAI: ${header}`);
      expectEqual(await voice.page.getByText(en.voice.needsOpenAi).count(), 0, "refusal gone");
      await voice.page.setViewportSize({ width: 420, height: 360 });
      await shot(voice.page, "voice-pill-after-switch-en-light");
      expectEqual(voice.problems, [], "problems on the pill");
    });

    await check("without a deployment: nothing went wrong on the main page", async () => expectEqual(problems, [], "problems"));
    await context.close();

    // The changed views in the other colour scheme and right to left.
    for (const [language, theme] of [["en", "light"], ["en", "dark"], ["ar", "light"], ["ar", "dark"]]) {
      await check(`without a deployment: the provider choice and AI settings in ${language} ${theme}`, async () => {
        const shaded = await admittedContext(
          browser,
          address,
          { "tavimore:settings": JSON.stringify({ language, theme }) },
          theme,
        );
        const main = await openMain(shaded, address);
        const table = locale(language);
        const tour = main.page.locator(".welcomeTourCard");
        await tour.waitFor();
        while (!(await tour.textContent()).includes(table.welcomeTour.steps.provider.title)) await tour.locator("button.primary").click();
        expectEqual(await tour.locator("button.primary").textContent(), table.panel.openSettingsAi, "the provider step's button");
        await shot(main.page, `no-provider-tour-${language}-${theme}`);
        await tour.getByRole("button", { name: table.welcomeTour.skip, exact: true }).click();
        const voice = await openPage(shaded, `${address.origin}/index.html?window=voice`);
        await voice.page.setViewportSize({ width: 420, height: 360 });
        await voice.page.getByText(table.voice.needsOpenAi).waitFor();
        await shot(voice.page, `no-provider-voice-pill-${language}-${theme}`);
        await main.page.getByPlaceholder(table.panel.textPlaceholder).fill("please rewrite this sentence");
        await main.page.getByText(table.panel.chooseProvider).waitFor();
        await shot(main.page, `no-provider-actions-${language}-${theme}`);
        await main.page.getByRole("button", { name: table.panel.settingsTip, exact: true }).click();
        await main.page.locator('[data-section="providers"]').waitFor();
        const card = await main.page.locator('[data-section="providers"] .providerCard').first().textContent();
        expectEqual(card.includes(table.settings.ai.managed.unavailable), true, `card in ${language}: ${card}`);
        expectEqual(await main.page.locator(".signInBanner, [data-section='account']").count(), 0, "sign-in places");
        await shot(main.page, `no-deployment-ai-settings-${language}-${theme}`);
        const overlay = await openPage(shaded, `${address.origin}/index.html?window=overlay`);
        await paletteOnSelection(shaded, address, overlay.page, "please rewrite this sentence");
        expectEqual(await overlay.page.locator('[data-section="provider-setup"] span').textContent(), table.panel.chooseProvider, "the palette's note");
        await shot(overlay.page, `no-provider-palette-${language}-${theme}`);
        await overlay.page.keyboard.press("Escape");
        await untilShown(shaded, address, "inline_overlay", false);
        expectEqual(main.problems, [], "problems on the page");
        expectEqual(overlay.problems, [], "problems on the palette");
        await shaded.close();
      });
    }
  });
}

async function withDeployment(browser) {
  const fake = await startFakeService();
  try {
    await withProgram({ managed_base_url: fake.url, managed_anon_key: "anon-e2e" }, async (address) => {
      const context = await admittedContext(browser, address);
      const { page, problems } = await openMain(context, address);

      await check("with a deployment: the tour has seven steps and ends in Sign in now", async () => {
        const tour = await walkTour(page);
        expectEqual(tour.first, "Step 1 of 7", "first step");
        expectEqual(tour.last, en.welcomeTour.steps.signin.cta, "last button");
        await page.getByRole("button", { name: en.welcomeTour.skip, exact: true }).click();
      });

      await check("with a deployment: the top bar and the banner offer sign-in", async () => {
        await page.locator(".signInBanner").waitFor();
        expectEqual((await signInButtons(page)).length, 2, "sign-in buttons");
        expectEqual(await page.locator(".topbar").getByRole("button", { name: en.signIn.cta }).count(), 1, "top bar");
      });

      await check("with a deployment: a run without a session asks to sign in, and runs once signed in by e-mail code", async () => {
        await runRewrite(page, "please rewrite this sentence");
        await page.getByText(en.signIn.runActionTitle).waitFor();
        await page.locator(".signInCta button").click();
        const dialog = page.getByRole("dialog", { name: en.signIn.title });
        await dialog.locator("#signInEmail").fill("new.user@example.com");
        await dialog.getByRole("button", { name: en.signIn.sendCode }).click();
        await dialog.getByPlaceholder(en.signIn.codePlaceholder).fill("123456");
        await dialog.getByRole("button", { name: en.signIn.verify }).click();
        await dialog.waitFor({ state: "detached" });
        await page.getByRole("button", { name: en.account.menu }).waitFor();
        await page.getByRole("button", { name: "Rewrite", exact: true }).click();
        await page.locator(".resultText", { hasText: "Managed answer." }).waitFor();
        const paths = fake.requests.map((r) => `${r.method} ${r.path}`);
        for (const path of ["POST /auth/v1/otp", "POST /auth/v1/verify", "GET /functions/v1/account-status", "POST /functions/v1/ai-action"]) {
          if (!paths.includes(path)) throw new Error(`the fake service saw no ${path}: ${paths.join(", ")}`);
        }
      });

      await check("with a deployment: the managed card is on offer and shows the account as active", async () => {
        await openAiSettings(page);
        const card = page.getByRole("button", { name: /Tavimore Managed AI/ });
        expectEqual(await card.getAttribute("aria-disabled"), null, "card enabled");
        expectEqual((await card.textContent()).includes(en.settings.ai.managed.activeBadge), true, "active badge");
        await page.getByText("Signed in as new.user@example.com").waitFor();
        await shot(page, "deployment-ai-settings-en-light");
      });

      await check("with a deployment: nothing went wrong on the main page", async () => expectEqual(problems, [], "problems"));
      await context.close();
    });
  } finally {
    fake.server.close();
  }
}

/** A stand-in for a local Ollama that lists one model and takes chat requests without answering them until
 * the test calls a chat's `answer` (or, with `dropChats` set, hangs up on them at once). */
function startStalledOllama() {
  const chats = [];
  const fake = { dropChats: false };
  const server = createServer((req, res) => {
    if (req.method === "GET" && req.url === "/api/tags") {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify({ models: [{ name: "m" }] }));
      return;
    }
    if (req.method === "POST" && req.url === "/api/chat") {
      const chat = {
        closed: false,
        answer(text) {
          res.writeHead(200, { "content-type": "application/json" });
          res.end(JSON.stringify({ message: { role: "assistant", content: text }, done: true }));
        },
      };
      chats.push(chat);
      if (fake.dropChats) return void req.socket.destroy();
      req.resume();
      req.socket.on("close", () => (chat.closed = true));
      return; // answered only when the test says
    }
    res.writeHead(404).end();
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve(Object.assign(fake, { server, chats, url: `http://127.0.0.1:${server.address().port}` }))),
  );
}

/** A loopback address that nothing listens on: a connection to it is refused. */
function refusedAddress() {
  const probe = createServer();
  return new Promise((resolve) =>
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(`http://127.0.0.1:${port}`));
    }),
  );
}

async function until(what, condition) {
  for (let i = 0; i < 600; i++) {
    if (condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`gave up waiting for ${what}`);
}

async function slowProvider(browser) {
  const ollama = await startStalledOllama();
  const refused = await refusedAddress();
  try {
    await withProgram(undefined, async (address) => {
      for (const [language, theme] of [["en", "light"], ["en", "dark"], ["ar", "light"], ["ar", "dark"]]) {
        const table = locale(language);
        const tag = `${language}-${theme}`;
        const context = await admittedContext(
          browser,
          address,
          {
            "tavimore:settings": JSON.stringify({ language, theme, provider: "ollama", model: "m", ollamaBaseUrl: ollama.url }),
            "tavimore:ollama-models": JSON.stringify(["m"]),
            "tavimore:welcomeTour": JSON.stringify({ completed: true, dismissed: false }),
          },
          theme,
        );
        const { page, problems } = await openMain(context, address);
        const input = page.getByPlaceholder(table.panel.textPlaceholder);
        const rewrite = page.locator(".actionGrid button").first();

        await check(`slow provider (${tag}): Cancel on the working state ends the request and the window goes on`, async () => {
          const before = ollama.chats.length;
          await input.fill("please rewrite this sentence");
          await rewrite.click();
          const working = page.locator(".workingOverlay");
          await working.waitFor();
          await until("the chat request", () => ollama.chats.length > before);
          await shot(page, `slow-provider-working-${tag}`);
          await working.getByRole("button", { name: table.status.cancelRun, exact: true }).click();
          await working.waitFor({ state: "detached" });
          expectEqual(await page.locator(".footerStatus").textContent(), table.status.runCancelled, "status");
          await until("the provider request to end", () => ollama.chats.at(-1).closed);
          expectEqual(await page.locator(".resultText").textContent(), table.panel.resultPlaceholder, "no result");
        });

        await check(`after a result (${tag}), a cancelled run leaves the result panel on the text it shows`, async () => {
          let before = ollama.chats.length;
          await input.fill("please rewrite this sentence");
          await rewrite.click();
          await until("the chat request", () => ollama.chats.length > before);
          ollama.chats.at(-1).answer("Please rewrite this sentence.");
          await page.locator(".workingOverlay").waitFor({ state: "detached" });
          before = ollama.chats.length;
          await page.getByRole("button", { name: table.actions.summarize.label, exact: true }).click();
          const working = page.locator(".workingOverlay");
          await working.waitFor();
          await until("the chat request", () => ollama.chats.length > before);
          expectEqual(await page.locator(".resultTitle").textContent(), table.actions.summarize.label, "header while working");
          await working.getByRole("button", { name: table.status.cancelRun, exact: true }).click();
          await working.waitFor({ state: "detached" });
          expectEqual(await page.locator(".resultTitle").textContent(), table.actions.fix_grammar.label, "header");
          expectEqual(await page.locator(".resultStatus").textContent(), table.status.ready, "pill");
          expectEqual(await page.locator(".resultText").textContent(), "Please rewrite this sentence.", "text");
          await shot(page, `result-after-cancel-${tag}`);
        });

        if (tag === "en-light") {
          await check("slow provider: Escape hides the window and the run goes on; its answer is there when the window comes back", async () => {
            await untilShown(context, address, "main", true);
            const before = ollama.chats.length;
            await input.fill("please shorten this sentence");
            await rewrite.click();
            await page.locator(".workingOverlay").waitFor();
            await until("the chat request", () => ollama.chats.length > before);
            await page.keyboard.press("Escape");
            await untilShown(context, address, "main", false);
            const chat = ollama.chats.at(-1);
            expectEqual(chat.closed, false, "the provider request was ended");
            chat.answer("A shorter sentence.");
            await page.locator(".workingOverlay").waitFor({ state: "detached" });
            await control(context, address, "press_shortcut", { accelerator: "Alt+V" });
            await untilShown(context, address, "main", true);
            expectEqual(await page.locator(".resultText").textContent(), "A shorter sentence.", "the run's answer");
            expectEqual(await page.locator(".resultTitle").textContent(), en.actions.fix_grammar.label, "header");
            expectEqual(await page.locator(".resultStatus").textContent(), en.status.ready, "pill");
          });
        }

        await check(`a blank input (${tag}) says beside the actions why nothing ran`, async () => {
          await input.fill("   ");
          await rewrite.click();
          await page.locator('[data-section="action-notice"]', { hasText: table.panel.emptyInputNotice }).waitFor();
          await shot(page, `empty-input-notice-${tag}`);
        });

        await check(`a long input (${tag}) asks before anything is sent; No sends nothing`, async () => {
          const before = ollama.chats.length;
          await input.fill("a".repeat(100_001));
          await rewrite.click();
          const dialog = page.getByRole("dialog");
          await dialog.getByRole("button", { name: table.panel.largeInputSend, exact: true }).waitFor();
          await shot(page, `large-input-confirm-${tag}`);
          await page.keyboard.press("Escape");
          await dialog.waitFor({ state: "detached" });
          expectEqual(await page.locator(".footerStatus").textContent(), table.status.largeInputNotSent, "status");
          expectEqual(ollama.chats.length, before, "chat requests");
        });

        await check(`a dropped connection (${tag}) fails in plain words; the error can be copied, never pasted`, async () => {
          ollama.dropChats = true;
          await input.fill("please rewrite this sentence");
          await rewrite.click();
          await page.locator(".workingOverlay").waitFor({ state: "detached" });
          ollama.dropChats = false;
          const expected = table.errors.ollamaUnreachable.replace("{{address}}", ollama.url);
          expectEqual(await page.locator(".resultText").textContent(), `Error:\n${expected}`, "result");
          expectEqual(await page.getByRole("button", { name: table.panel.copy, exact: true }).isDisabled(), false, "Copy disabled");
          expectEqual(await page.getByRole("button", { name: table.panel.copyAndPaste, exact: true }).isDisabled(), true, "Copy & Paste disabled");
          await shot(page, `unreachable-error-${tag}`);
        });

        await check(`a refused connection (${tag}) says Ollama isn't running`, async () => {
          await page.getByRole("button", { name: table.panel.settingsTip, exact: true }).click();
          await page.getByRole("tab", { name: table.settings.tabs.AI, exact: true }).click();
          const server = page.locator("#ollamaBaseUrl");
          await server.fill(refused);
          await server.blur();
          const said = page.getByText(table.errors.ollamaNotRunning.replace("{{address}}", refused));
          await said.waitFor();
          await said.scrollIntoViewIfNeeded();
          await shot(page, `refused-ai-settings-${tag}`);
          await server.fill(ollama.url);
          await server.blur();
          await page.getByRole("button", { name: table.panel.settingsTip, exact: true }).click();
        });

        await check(`slow provider (${tag}): nothing went wrong on the page`, async () => expectEqual(problems, [], "problems"));
        await context.close();
      }
    });
  } finally {
    ollama.server.closeAllConnections();
    ollama.server.close();
  }
}

/** A start that fails (a damaged history) gives no address to open: a person would open it and find nothing. */
async function failedStart() {
  await check("a failed start prints no address, only why it failed", async () => {
    const dataDir = mkdtempSync(join(tmpdir(), "tavimore-e2e-first-run-"));
    try {
      writeFileSync(join(dataDir, "tavimore.sqlite3"), "this is not a database, but it is where one should be\n");
      const child = spawn(binary, ["--host=browser", "--desktop=sim", "--port=0", `--data-dir=${dataDir}`], {
        stdio: ["ignore", "pipe", "pipe"],
      });
      let stdout = "";
      let stderr = "";
      child.stdout.on("data", (chunk) => (stdout += chunk));
      child.stderr.on("data", (chunk) => (stderr += chunk));
      const code = await new Promise((resolve) => child.once("close", resolve));
      expectEqual(code, 101, "exit code");
      expectEqual(stdout, "", "standard output");
      if (!stderr.includes("file is not a database") || !stderr.includes(join(dataDir, "tavimore.sqlite3")))
        throw new Error(`standard error does not say why and where: ${stderr}`);
    } finally {
      rmSync(dataDir, { recursive: true, force: true });
    }
  });
}

async function main() {
  if (!existsSync(binary)) throw new Error(`no program at ${binary}: build the tavimore target first`);
  mkdirSync(shotsDir, { recursive: true });
  await failedStart();
  const browser = await launchBrowser();
  try {
    await withoutDeployment(browser);
    await withDeployment(browser);
    await slowProvider(browser);
  } finally {
    await browser.close();
  }
}

try {
  await main();
} catch (error) {
  fail("setup", error);
}
report({ listPasses: true });
