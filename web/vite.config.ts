/// <reference types="vitest/config" />
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

const configDir = fileURLToPath(new URL("../config", import.meta.url));
const fixturesDir = fileURLToPath(new URL("../tests/fixtures", import.meta.url));

function sourceRevision(): string {
  try {
    return execFileSync("git", ["rev-parse", "--short=7", "HEAD"], { encoding: "utf8" }).trim();
  } catch {
    return "0000000";
  }
}

process.env.VITE_BUILD_COMMIT ??= sourceRevision();
// The version lives in one file at the top of the tree; the program and the front end both read it.
process.env.VITE_APP_VERSION = readFileSync(fileURLToPath(new URL("../VERSION", import.meta.url)), "utf8").trim();

export default defineConfig({
  plugins: [react()],
  resolve: {
    alias: { "@config": configDir, "@fixtures": fixturesDir },
  },
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
    // the shared sensitive-pattern table lives beside the back end
    fs: { allow: [".", configDir] },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    globals: true,
    environment: "jsdom",
    // CI may run on two cores or with every core busy: a test is given minutes, so only a hung one fails on
    // time (what a test waits for is bounded in src/test/waits.ts, well inside these).
    testTimeout: 300_000,
    hookTimeout: 300_000,
    teardownTimeout: 300_000,
    projects: [
      {
        extends: true,
        test: {
          name: "browser",
          include: ["src/**/*.test.{ts,tsx}"],
          exclude: ["src/**/*.shell.test.{ts,tsx}"],
          setupFiles: ["src/test/setupBrowser.ts"],
        },
      },
      {
        extends: true,
        test: {
          name: "shell",
          include: ["src/**/*.shell.test.{ts,tsx}"],
          setupFiles: ["src/test/installMockBridge.ts", "src/test/setupShell.ts"],
        },
      },
    ],
  },
});
