// Renders every window's page of the built front end in Chromium, in light and dark mode
// with each colour theme, under the desktop's security policy. Needs `npm run build` in web/.
import { existsSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { check, expectEqual, kResultWaitMs, report } from "../checks.mjs";
import { checkAccessibility, contrastFindings } from "./axe.mjs";
import { installDesktop } from "./desktop.mjs";
import { checkKeyboard } from "./keyboard.mjs";
import { checkLanguageLayouts } from "./layout.mjs";
import { startServer } from "./server.mjs";
import { checkViews } from "./views.mjs";

const webDir = fileURLToPath(new URL("../../web/", import.meta.url));
const distDir = fileURLToPath(new URL("../../web/dist/", import.meta.url));
const shotsDir = fileURLToPath(new URL("../../artifacts/e2e-frontend/", import.meta.url));
const { chromium } = createRequire(`${webDir}package.json`)("playwright-core");

const windows = [
  { kind: "main", query: "", bodyClass: "", viewport: { width: 980, height: 760 } },
  { kind: "overlay", query: "?window=overlay", bodyClass: "overlay-body", viewport: { width: 360, height: 320 } },
  { kind: "capture", query: "?window=capture", bodyClass: "capture-body", viewport: { width: 800, height: 600 } },
  { kind: "image-palette", query: "?window=image-palette", bodyClass: "image-palette-body", viewport: { width: 340, height: 390 } },
  { kind: "voice", query: "?window=voice", bodyClass: "voice-pill-body", viewport: { width: 360, height: 380 } },
];

// The accent colour of each theme, light and dark, as the stylesheet must resolve it.
const accents = {
  ember: ["#d97742", "#e08a52"],
  slate: ["#2563eb", "#60a5fa"],
  forest: ["#c2703a", "#e0935a"],
  sunset: ["#f07a35", "#f89a5c"],
  midnight: ["#0d9488", "#2dd4bf"],
  mono: ["#dc2626", "#f87171"],
};


/**
 * Opens a page with the given stored settings (and other stored keys) and collects everything that went
 * wrong on it. With `desktop` (the stand-in's options) the page finds a desktop shell, as the shell's
 * injection gives it one ahead of the page's own scripts.
 */
async function openPage(browser, origin, win, settings, colorScheme = "light", desktop = undefined, storage = {}) {
  const context = await browser.newContext({ viewport: win.viewport, colorScheme });
  context.setDefaultTimeout(kResultWaitMs);
  await context.addInitScript((stored) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
  }, { ...storage, "tavimore:settings": JSON.stringify(settings) });
  if (desktop) await context.addInitScript(installDesktop, desktop);
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith("data:") && !url.startsWith("blob:")) problems.push(`outside request: ${url}`);
  });
  await page.goto(`${origin}/index.html${win.query}`, { waitUntil: "networkidle" });
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  return { context, page, problems };
}

async function main() {
  if (!existsSync(`${distDir}index.html`)) {
    console.error("web/dist is missing: run `npm run build` in web/ first");
    console.log("e2e: 0 passed, 1 failed");
    process.exit(1);
  }
  mkdirSync(`${shotsDir}views/`, { recursive: true });
  const server = await startServer(distDir);
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
  });
  try {
    for (const win of windows) {
      for (const mode of ["light", "dark"]) {
        for (const [theme, [lightAccent, darkAccent]] of Object.entries(accents)) {
          await check(`${win.kind} ${mode} ${theme}`, async () => {
            const { context, page, problems } = await openPage(browser, server.origin, win, { theme: mode, colorTheme: theme });
            try {
              const state = await page.evaluate(() => ({
                theme: document.documentElement.getAttribute("data-theme"),
                palette: document.documentElement.getAttribute("data-palette"),
                scheme: document.documentElement.style.getPropertyValue("color-scheme"),
                accent: getComputedStyle(document.documentElement).getPropertyValue("--color-accent").trim().toLowerCase(),
                bodyClass: document.body.className,
                rendered: document.getElementById("root")?.childElementCount ?? 0,
                bridge: "__TAVIMORE_INTERNALS__" in window,
              }));
              await page.screenshot({ path: `${shotsDir}${win.kind}-${mode}-${theme}.png` });
              expectEqual(problems.join("\n"), "", "problems");
              expectEqual(await contrastFindings(page), [], "texts short of contrast");
              expectEqual(state.theme, mode, "data-theme");
              expectEqual(state.scheme, mode, "color-scheme");
              expectEqual(state.palette, theme, "data-palette");
              expectEqual(state.accent, mode === "dark" ? darkAccent : lightAccent, "accent colour");
              expectEqual(state.bodyClass, win.bodyClass, "body class");
              expectEqual(state.rendered > 0, true, "view rendered");
              expectEqual(state.bridge, false, "no desktop bridge in a plain browser");
            } finally {
              await context.close();
            }
          });
        }
      }
    }

    await check("system mode follows the browser's dark preference", async () => {
      const { context, page, problems } = await openPage(browser, server.origin, windows[0], { theme: "system" }, "dark");
      try {
        expectEqual(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "dark", "data-theme");
        await page.emulateMedia({ colorScheme: "light" });
        await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "light");
        expectEqual(problems.join("\n"), "", "problems");
      } finally {
        await context.close();
      }
    });

    await check("the page's own fonts load and Arabic turns the page right to left", async () => {
      const { context, page, problems } = await openPage(browser, server.origin, windows[0], { language: "ar" });
      try {
        const state = await page.evaluate(() => ({
          sans: document.fonts.check("16px 'IBM Plex Sans'"),
          dir: document.documentElement.dir,
          lang: document.documentElement.lang,
        }));
        expectEqual(state.sans, true, "IBM Plex Sans available");
        expectEqual(state.dir, "rtl", "dir");
        expectEqual(state.lang, "ar", "lang");
        expectEqual(problems.join("\n"), "", "problems");
      } finally {
        await context.close();
      }
    });

    await check("an inline script added at run time does not run", async () => {
      const { context, page } = await openPage(browser, server.origin, windows[0], {});
      try {
        const outcome = await page.evaluate(
          () =>
            new Promise((resolveOutcome) => {
              document.addEventListener("securitypolicyviolation", (e) => resolveOutcome(e.violatedDirective), { once: true });
              const script = document.createElement("script");
              script.textContent = "window.__inlineRan = true";
              document.body.appendChild(script);
            }),
        );
        expectEqual(String(outcome).startsWith("script-src"), true, "violated directive");
        expectEqual(await page.evaluate(() => "__inlineRan" in window), false, "inline script ran");
      } finally {
        await context.close();
      }
    });

    await check("the completion sound is served as audio/x-wav and lasts 0.22 s", async () => {
      const response = await fetch(`${server.origin}/sounds/complete.wav`);
      expectEqual(response.headers.get("content-type"), "audio/x-wav", "content type");
      expectEqual((await response.arrayBuffer()).byteLength, 9746, "size");
      const { context, page, problems } = await openPage(browser, server.origin, windows[0], {});
      try {
        const duration = await page.evaluate(
          () =>
            new Promise((resolveDuration, reject) => {
              const audio = new Audio("/sounds/complete.wav");
              audio.addEventListener("loadedmetadata", () => resolveDuration(audio.duration));
              audio.addEventListener("error", () => reject(new Error("audio failed to load")));
            }),
        );
        expectEqual(Math.abs(duration - 0.22) < 0.001, true, `duration ${duration}`);
        expectEqual(problems.join("\n"), "", "problems");
      } finally {
        await context.close();
      }
    });

    await checkLanguageLayouts({ browser, origin: server.origin, check, openPage, windows, shotsDir });
    await checkViews({ browser, origin: server.origin, check, openPage, windows, shotsDir });
    await checkAccessibility({ browser, origin: server.origin, check, openPage, windows, shotsDir });
    await checkKeyboard({ browser, origin: server.origin, check, openPage, windows });

    await check("a path that names no file answers with the page shell and its policy", async () => {
      const response = await fetch(`${server.origin}/no/such/page`);
      expectEqual(response.status, 200, "status");
      expectEqual(response.headers.get("content-type"), "text/html", "content type");
      expectEqual(response.headers.get("content-security-policy"), server.policy, "policy");
      expectEqual((await response.text()).includes('<div id="root"></div>'), true, "page shell");
    });
  } finally {
    await browser.close();
    await server.close();
  }

  console.log(`screenshots in ${shotsDir}`);
  report();
}

main().catch((error) => {
  console.error(error);
  console.log("e2e: 0 passed, 1 failed");
  process.exit(1);
});
