// Runs vitest once and prints one plain summary line for the CI.
import { spawnSync } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("..", import.meta.url));
const report = fileURLToPath(new URL("../vitest-report.json", import.meta.url));
rmSync(report, { force: true });

const run = spawnSync(
  process.execPath,
  // Vitest gives a new worker a fixed minute to start; with every core busy, seven workers starting side by side
  // missed it, three did not.
  ["node_modules/vitest/vitest.mjs", "run", "--maxWorkers=3", "--reporter=default", "--reporter=json", `--outputFile=${report}`],
  { cwd: web, stdio: "inherit" },
);

let passed = 0;
let failed = 0;
try {
  const result = JSON.parse(readFileSync(report, "utf8"));
  passed = result.numPassedTests ?? 0;
  failed = (result.numFailedTests ?? 0) + (result.numFailedTestSuites ?? 0);
} catch {
  failed = Math.max(failed, 1);
}
rmSync(report, { force: true });
// Errors outside any test (a test file whose worker never started) count no test as failed but fail the run.
const outside = run.status !== 0 && failed === 0 ? " (and errors outside the tests: see above)" : "";
console.log(`vitest: ${passed} passed, ${failed} failed${outside}`);
process.exit(run.status === 0 && failed === 0 ? 0 : 1);
