// The little test runner both end-to-end suites use: named checks, a comparison, and the one summary line.

/** How long a step waits for what it expects: minutes, as a slow or busy machine may need. What comes ends the
 * wait at once, so only a step that is broken waits this long. */
export const kResultWaitMs = 120_000;

const results = [];

const messageOf = (error) => (error instanceof Error ? error.message : String(error));

/** Runs one named check; a throw fails it with its message. */
export async function check(name, body) {
  try {
    await body();
    results.push({ name, ok: true });
  } catch (error) {
    results.push({ name, ok: false, error: messageOf(error) });
  }
}

/** Records a failure that happened outside any check (the set-up). */
export function fail(name, error) {
  results.push({ name, ok: false, error: messageOf(error) });
}

/** Compares by JSON text, so records and lists compare by value. */
export function expectEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

/** Prints each failure (and, when asked, each pass), the summary line, and ends the process with its outcome. */
export function report({ listPasses = false } = {}) {
  for (const r of results) {
    if (!r.ok) console.error(`FAIL ${r.name}\n  ${r.error.replace(/\n/g, "\n  ")}`);
    else if (listPasses) console.log(`ok   ${r.name}`);
  }
  const passed = results.filter((r) => r.ok).length;
  const failed = results.length - passed;
  console.log(`e2e: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}
