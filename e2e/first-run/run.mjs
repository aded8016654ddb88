// A new user's first minutes with the real program: without a managed deployment nothing offers a sign-in
// that cannot work, the managed card says why and a failed run says where to choose another provider; with a
// deployment (a fake of the service on 127.0.0.1) sign-in is offered and works as before; and the voice pill
// names the provider the user picked last when it is summoned again. Screenshots go to artifacts/e2e-first-run.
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

async function withoutDeployment(browser) {
  await withProgram(undefined, async (address) => {
    const context = await admittedContext(browser, address);
    const { page, problems } = await openMain(context, address);

    await check("without a deployment: the tour has six steps and ends without a sign-in", async () => {
      const tour = await walkTour(page);
      expectEqual(tour.first, "Step 1 of 6", "first step");
      expectEqual(tour.last, en.welcomeTour.done, "last button");
      expectEqual(tour.signInSeen, [], "sign-in buttons during the tour");
      await page.locator(".welcomeTourCard button.primary").click();
    });

    await check("without a deployment: no sign-in button or banner in the panel", async () => {
      expectEqual(await signInButtons(page), [], "sign-in buttons");
      expectEqual(await page.locator(".signInBanner").count(), 0, "sign-in banners");
    });

    await check("without a deployment: a managed run's failure says where to choose another provider", async () => {
      await runRewrite(page, "please rewrite this sentence");
      const result = await page.locator(".resultText").textContent();
      const expected = `Error:\nTavimore Managed AI isn't configured in this build.\n${en.status.chooseAnotherProvider}`;
      expectEqual(result, expected, "result");
      expectEqual(await signInButtons(page), [], "sign-in buttons");
      await shot(page, "no-deployment-run-en-light");
    });

    await check("without a deployment: the managed card says it is not in this build, and no sign-in is offered", async () => {
      await openAiSettings(page);
      const card = page.getByRole("button", { name: /Tavimore Managed AI/ });
      expectEqual((await card.textContent()).includes(en.settings.ai.managed.unavailable), true, "card says why");
      expectEqual(await card.getAttribute("aria-disabled"), "true", "card disabled");
      expectEqual(await page.locator('[data-section="account"]').count(), 0, "account section");
      expectEqual(await signInButtons(page), [], "sign-in buttons");
      await shot(page, "no-deployment-ai-settings-en-light");
    });

    await check("the voice pill names the provider picked since it started, when summoned again", async () => {
      await page.getByRole("button", { name: /^Anthropic/ }).click();
      const voice = await openPage(context, `${address.origin}/index.html?window=voice`);
      await voice.page.getByText(en.voice.needsProvider).waitFor();
      await page.getByRole("button", { name: /^OpenAI/ }).click();
      await page.getByRole("button", { name: en.panel.settingsTip, exact: true }).click();
      await page.getByRole("button", { name: en.voice.recordButton, exact: true }).click();
      await voice.page.locator(".voiceRecordBtn").waitFor();
      const header = await voice.page.locator(".voicePillHeader").textContent();
      expectEqual(header.includes("OpenAI"), true, `header names OpenAI: ${header}`);
      expectEqual(await voice.page.getByText(en.voice.needsProvider).count(), 0, "refusal gone");
      await voice.page.setViewportSize({ width: 420, height: 360 });
      await shot(voice.page, "voice-pill-after-switch-en-light");
      expectEqual(voice.problems, [], "problems on the pill");
    });

    await check("without a deployment: nothing went wrong on the main page", async () => expectEqual(problems, [], "problems"));
    await context.close();

    // The changed views in the other colour scheme and right to left.
    for (const [language, theme] of [["en", "dark"], ["ar", "light"], ["ar", "dark"]]) {
      await check(`without a deployment: run failure and AI settings in ${language} ${theme}`, async () => {
        const shaded = await admittedContext(
          browser,
          address,
          {
            "tavimore:settings": JSON.stringify({ language, theme }),
            "tavimore:welcomeTour": JSON.stringify({ completed: true, dismissed: false }),
          },
          theme,
        );
        const main = await openMain(shaded, address);
        const table = locale(language);
        await main.page.getByPlaceholder(table.panel.textPlaceholder).fill("please rewrite this sentence");
        await main.page.locator(".actionGrid button").first().click();
        await main.page.locator(".workingOverlay").waitFor({ state: "detached" });
        const result = await main.page.locator(".resultText").textContent();
        expectEqual(result.endsWith(table.status.chooseAnotherProvider), true, `hint in ${language}: ${result}`);
        await shot(main.page, `no-deployment-run-${language}-${theme}`);
        await main.page.getByRole("button", { name: table.panel.settingsTip, exact: true }).click();
        await main.page.locator('[data-section="providers"]').waitFor();
        const card = await main.page.locator('[data-section="providers"] .providerCard').first().textContent();
        expectEqual(card.includes(table.settings.ai.managed.unavailable), true, `card in ${language}: ${card}`);
        expectEqual(await main.page.locator(".signInBanner, [data-section='account']").count(), 0, "sign-in places");
        await shot(main.page, `no-deployment-ai-settings-${language}-${theme}`);
        expectEqual(main.problems, [], "problems on the page");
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

async function main() {
  if (!existsSync(binary)) throw new Error(`no program at ${binary}: build the tavimore target first`);
  mkdirSync(shotsDir, { recursive: true });
  const browser = await launchBrowser();
  try {
    await withoutDeployment(browser);
    await withDeployment(browser);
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
