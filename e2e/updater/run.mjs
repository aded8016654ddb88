// The update banner with the real program: a minisign key pair made by Debian's minisign, an update signed
// by tools/sign-update and served by a fake update server on 127.0.0.1, the program built for that server
// and key (the tavimore_update_e2e target), and Chromium driving the main window: idle, then the offer,
// the download's progress, and ready; afterwards the program file is the new one.
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { check, expectEqual, fail, report } from "../checks.mjs";
import { launchBrowser, startProgram } from "../program.mjs";
import { startUpdateServer } from "../update_server.mjs";

const repoDir = fileURLToPath(new URL("../../", import.meta.url));
const buildDir = resolve(repoDir, process.env.TAVIMORE_BUILD_DIR || "build");
const shotsDir = join(repoDir, "artifacts/e2e-updater");
const kNewVersion = "0.9.20";
const kProgressPollMs = 100; // a quarter of the update server's pause between pieces

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function shoot(page, name) {
  await page.locator(".updateBanner").first().screenshot({ path: join(shotsDir, `${name}.png`) });
}

async function main() {
  mkdirSync(shotsDir, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), "tavimore-e2e-updater-"));
  let update;
  let program;
  let browser;
  try {
    // The maker's side: a key pair, and the new program signed and published.
    execFileSync("minisign", ["-G", "-W", "-p", join(work, "update.pub"), "-s", join(work, "update.key")], { stdio: "ignore" });
    update = await startUpdateServer(join(work, "site"));
    const base = `http://127.0.0.1:${update.port}`;
    mkdirSync(join(buildDir, "update-e2e"), { recursive: true });
    writeFileSync(
      join(buildDir, "update-e2e/settings.h"),
      `#define TAVIMORE_VERSION "${readFileSync(join(repoDir, "VERSION"), "utf8").trim()}"\n` +
        `#define TAVIMORE_UPDATER_BASE "${base}"\n` +
        `#define TAVIMORE_UPDATER_PUBKEY "${readFileSync(join(work, "update.pub")).toString("base64")}"\n`,
    );
    execFileSync("cmake", ["--build", buildDir, "--target", "tavimore_update_e2e", "updater_payload"], { stdio: "ignore" });
    const payload = join(buildDir, "tests/updater/updater_payload");
    // The stand-in program is built with debug information; the real release is the stripped installed file.
    execFileSync(join(repoDir, "tools/sign-update"), ["--unstripped", payload, join(work, "update.key"), kNewVersion, base, join(work, "site"), "Faster rewrites"], {
      stdio: "ignore",
    });

    // The user's side: the program installed in a folder of its own, started with the browser host.
    const installed = join(work, "bin/tavimore");
    mkdirSync(join(work, "bin"));
    copyFileSync(join(buildDir, "tavimore_update_e2e"), installed);
    chmodSync(installed, 0o755);
    program = startProgram(join(work, "data"), {}, installed);
    const { url, origin } = await program.started;

    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 980, height: 760 } });
    const desk = await context.newPage();
    await desk.goto(url); // sets the cookie the other pages need
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
    // A new user first closes the welcome tour.
    await page.getByRole("button", { name: "Skip — don't show again" }).click();
    const banner = page.locator(".updateBanner").first();

    await check("idle: no banner before the first automatic check", async () => {
      expectEqual(await page.locator(".updateBanner").count(), 0, "banners");
    });

    await check("available: the automatic check offers the signed update with its notes", async () => {
      await banner.waitFor({ state: "visible" });
      expectEqual((await banner.locator("strong").innerText()).trim(), `Update ${kNewVersion} available`, "title");
      await banner.locator("summary").click();
      expectEqual((await banner.locator("details p").innerText()).trim(), "Faster rewrites", "notes");
      expectEqual(update.requests.includes("/tavimore/latest.json"), true, "the manifest asked at the configured endpoint");
      await shoot(page, "available");
    });

    await check("Cancel stops the download: the banner goes, the program file is as it was, nothing is beside it", async () => {
      const before = readFileSync(installed);
      await banner.getByRole("button", { name: "Update now" }).click();
      await banner.locator(".updateProgress").waitFor();
      await banner.getByRole("button", { name: "Cancel" }).click();
      await page.locator(".updateBanner").waitFor({ state: "detached" });
      expectEqual(readFileSync(installed).equals(before), true, "program file unchanged");
      expectEqual(readdirSync(join(work, "bin")), ["tavimore"], "files in the program's folder");
      // The offer comes back with the next start's automatic check.
      await page.reload();
      await banner.waitFor({ state: "visible" });
    });

    await check("downloading: Update now shows the progress as the pieces arrive", async () => {
      await banner.getByRole("button", { name: "Update now" }).click();
      await banner.locator(".updateProgress").waitFor();
      const seen = new Set();
      while ((await banner.locator(".updateProgress").count()) > 0) {
        const value = await banner.locator(".updateProgress").getAttribute("aria-valuenow", { timeout: 5_000 }).catch(() => null);
        if (value !== null) seen.add(Number(value));
        if (seen.size === 3) await shoot(page, "downloading");
        await sleep(kProgressPollMs);
      }
      const steps = [...seen].filter((p) => p > 0 && p < 100);
      if (steps.length < 2) throw new Error(`progress seen: ${[...seen].join(", ")}`);
    });

    await check("ready: the update is installed and the banner offers the relaunch", async () => {
      await banner.getByText("Update installed").waitFor();
      await banner.getByText(`${kNewVersion} is installed — relaunch to start using it`).waitFor();
      await banner.getByRole("button", { name: "Relaunch now" }).waitFor();
      await shoot(page, "ready");
      expectEqual(readFileSync(installed).equals(readFileSync(payload)), true, "program file replaced");
      expectEqual(execFileSync(installed).toString().trim(), kNewVersion, "the new program's version");
      expectEqual(problems, [], "page errors");
    });

    await check("the browser host cannot relaunch: Relaunch now says to start the program again by hand", async () => {
      await banner.getByRole("button", { name: "Relaunch now" }).click();
      await banner.getByText(`This copy can't relaunch itself: quit it and start it again to use ${kNewVersion}.`).waitFor();
      expectEqual(await banner.getByRole("button", { name: "Relaunch now" }).count(), 0, "relaunch buttons left");
      expectEqual(await page.evaluate(() => document.activeElement?.textContent), "On next launch", "focused button");
      expectEqual(program.child.exitCode, null, "the program's exit code (still running)");
      await shoot(page, "by-hand");
    });

    // Every state the banner can show, in English and Arabic, light and dark. Each look is a fresh page whose
    // automatic check offers the update again (the running program is still the old version).
    const looks = [
      ["en-light", { theme: "light", language: "en" }],
      ["en-dark", { theme: "dark", language: "en" }],
      ["ar-light", { theme: "light", language: "ar" }],
      ["ar-dark", { theme: "dark", language: "ar" }],
    ];
    for (const [name, settings] of looks) {
      await check(`every state in ${name}`, async () => {
        const other = await context.newPage();
        await other.addInitScript((stored) => window.localStorage.setItem("tavimore:settings", stored), JSON.stringify(settings));
        await other.goto(`${origin}/index.html`);
        const shown = other.locator(".updateBanner").first();
        await shown.waitFor({ state: "visible" });
        await shoot(other, `available-${name}`);
        await shown.locator("button.primary").click();
        await shown.locator(".updateProgress").waitFor();
        await other.waitForFunction(() => Number(document.querySelector(".updateProgress")?.getAttribute("aria-valuenow")) > 20);
        await shoot(other, `downloading-${name}`);
        await shown.locator(".updateProgress").waitFor({ state: "detached" });
        await shoot(other, `installed-${name}`);
        await shown.locator("button.primary").click();
        await shown.locator("button.primary").waitFor({ state: "detached" });
        await shoot(other, `by-hand-${name}`);
        // A download the server refuses, then a check it refuses (Retry checks again first).
        update.failing.file = true;
        await shown.locator("button.iconButton").click();
        await other.reload();
        await shown.waitFor({ state: "visible" });
        await shown.locator("button.primary").click();
        await other.locator(".updateBannerError").waitFor();
        await shoot(other, `install-failed-${name}`);
        update.failing.manifest = true;
        await shown.locator("button.primary").click();
        await other.locator(".updateBannerDetail").waitFor({ state: "detached" });
        await shoot(other, `check-failed-${name}`);
        update.failing.file = false;
        update.failing.manifest = false;
        await other.close();
      });
    }

    await check("a failed install starts with a plain sentence and gives the reason after it; a failed check says one line", async () => {
      const other = await context.newPage();
      await other.addInitScript((stored) => window.localStorage.setItem("tavimore:settings", stored), JSON.stringify(looks[0][1]));
      await other.goto(`${origin}/index.html`);
      const shown = other.locator(".updateBanner").first();
      await shown.waitFor({ state: "visible" });
      update.failing.file = true;
      await shown.getByRole("button", { name: "Update now" }).click();
      await shown.getByText("The update wasn't installed, and this copy is unchanged.").waitFor();
      expectEqual((await shown.locator(".updateBannerDetail").innerText()).trim(), "the update server answered HTTP 500 for the download", "reason");
      update.failing.manifest = true;
      await shown.getByRole("button", { name: "Retry" }).click();
      await shown.getByText("Couldn't check for updates. Try again later.").waitFor();
      expectEqual(await shown.locator(".updateBannerDetail").count(), 0, "no transport text under a failed check");
      update.failing.file = false;
      update.failing.manifest = false;
      await other.close();
    });

    // A copy that cannot replace itself (here an AppImage) hears where its updates come from and downloads nothing.
    await check("a copy that cannot be replaced is told where updates come from and never downloads", async () => {
      program.child.kill("SIGTERM");
      const asked = update.requests.length;
      // A fresh copy of the old program (the first one is the new version by now), run as an AppImage would be.
      const copy = join(work, "appimage/tavimore");
      mkdirSync(join(work, "appimage"));
      copyFileSync(join(buildDir, "tavimore_update_e2e"), copy);
      chmodSync(copy, 0o755);
      const appImage = startProgram(join(work, "data2"), { APPIMAGE: copy }, copy);
      program = appImage;
      const started = await appImage.started;
      const other = await context.newPage();
      await other.goto(started.url);
      // This copy's first start: the person closes the welcome tour first.
      await other.goto(`${started.origin}/index.html`);
      await other.getByRole("button", { name: "Skip — don't show again" }).click();
      for (const [name, settings] of looks) {
        await other.evaluate((stored) => window.localStorage.setItem("tavimore:settings", stored), JSON.stringify(settings));
        await other.evaluate(() => window.localStorage.removeItem("tavimore:updateToldElsewhere"));
        await other.goto(`${started.origin}/index.html`);
        const shown = other.locator(".updateBanner").first();
        await shown.waitFor({ state: "visible" });
        expectEqual(await shown.locator("button.primary").count(), 0, "no download offered");
        await shoot(other, `managed-${name}`);
      }
      expectEqual(update.requests.slice(asked).filter((url) => !url.endsWith(".json")), [], "no file asked for");
      await other.close();
    });
  } finally {
    if (browser) await browser.close();
    program?.child.kill("SIGTERM");
    update?.server.close();
    update?.server.closeAllConnections?.();
    rmSync(work, { recursive: true, force: true });
  }
}

try {
  await main();
} catch (error) {
  fail("setup", error);
}
report({ listPasses: true });
