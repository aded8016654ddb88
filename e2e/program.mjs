// The real program with the browser host on the simulated desktop, and the Chromium that drives its pages:
// shared by the end-to-end suites that run the program. Needs the built `tavimore` (TAVIMORE_BINARY, else
// <TAVIMORE_BUILD_DIR or build>/tavimore).
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { kResultWaitMs } from "./checks.mjs";

const repoDir = fileURLToPath(new URL("../", import.meta.url));
const { chromium } = createRequire(join(repoDir, "web/package.json"))("playwright-core");
export const binary = process.env.TAVIMORE_BINARY || join(resolve(repoDir, process.env.TAVIMORE_BUILD_DIR || "build"), "tavimore");
const kStartLine = /^tavimore: open (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([A-Za-z0-9_-]+))$/;

/** Starts the program (another build of it with `program`) and resolves with its address once it printed it;
 * `env` adds to the environment. */
export function startProgram(dataDir, env = {}, program = binary) {
  const child = spawn(program, ["--host=browser", "--desktop=sim", "--port=0", `--data-dir=${dataDir}`], {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ...env },
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const started = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const match = kStartLine.exec(line);
      if (match) resolve({ url: match[1], origin: `http://127.0.0.1:${match[2]}`, token: match[3] });
      else reject(new Error(`unexpected first line: ${line}`));
    });
    child.once("exit", (code) => reject(new Error(`tavimore exited with ${code} before it was ready: ${stderr}`)));
  });
  return { child, started };
}

/** Debian's Chromium, headless, with every name lookup but loopback refused. */
const kBrowserOptions = {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--headless", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
};

/** Every context opened with newContext waits kResultWaitMs for what a step expects. */
export async function launchBrowser() {
  const browser = await chromium.launch(kBrowserOptions);
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(kResultWaitMs);
    return context;
  };
  return browser;
}

/** The same Chromium keeping its profile (session, history) in `profileDir`, as a person's browser does. */
export async function launchWithProfile(profileDir) {
  const context = await chromium.launchPersistentContext(profileDir, kBrowserOptions);
  context.setDefaultTimeout(kResultWaitMs);
  return context;
}

/** A page of ours with everything that went wrong on it collected. */
export async function openPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error" || /Content Security Policy/i.test(message.text())) {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  const response = await page.goto(url, { waitUntil: "load" });
  return { page, problems, response };
}
