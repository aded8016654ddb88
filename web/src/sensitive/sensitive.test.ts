import corpus from "@fixtures/sensitive_corpus.json";
import longCases from "@fixtures/sensitive_long_cases.json";
import { cutCodeUnits } from "../shared/text";
import { historyPreviewText, looksSensitiveText, matchingPatternIds, sensitivePatterns } from "./sensitive";

interface Case {
  pattern: string | null;
  text: string;
  sensitive: boolean;
  note: string;
}

const cases = (corpus as { cases: Case[] }).cases;

describe("sensitive patterns", () => {
  it("carries the shared table of 21 patterns", () => {
    expect(sensitivePatterns).toHaveLength(21);
    expect(new Set(sensitivePatterns.map((p) => p.id)).size).toBe(21);
  });

  it.each(cases.map((c) => [c.note, c] as const))("corpus: %s", (_note, c) => {
    expect(looksSensitiveText(c.text)).toBe(c.sensitive);
    const ids = matchingPatternIds(c.text);
    if (c.sensitive && c.pattern) expect(ids).toContain(c.pattern);
    if (!c.sensitive) expect(ids).toEqual([]);
  });

  // The back end runs the same table; a search there must never stop at its step limit on these.
  it.each(longCases.cases.map((c) => [c.note, c] as const))("long text: %s", (_note, c) => {
    const text = c.parts.map(([part, times]) => String(part).repeat(Number(times))).join("");
    expect(looksSensitiveText(text)).toBe(c.sensitive);
  });

  it("gives the same answer when asked twice (no regex state)", () => {
    const secret = "password: hunter22";
    expect(looksSensitiveText(secret)).toBe(true);
    expect(looksSensitiveText(secret)).toBe(true);
  });
});

describe("historyPreviewText", () => {
  const pair = "\u{1F600}"; // two UTF-16 units

  it.each([
    ["180 units stay as they are", "a".repeat(180), false, "a".repeat(180)],
    ["181 units are cut to 180 plus dots", "b".repeat(181), false, `${"b".repeat(180)}...`],
    ["the cut text is trimmed", `${" ".repeat(5)}${"c".repeat(170)}     ${"d".repeat(10)}`, false, `${"c".repeat(170)}...`],
    ["a sensitive entry is hidden", "x", true, "Sensitive clipboard item hidden"],
    ["a long sensitive entry is hidden", "y".repeat(500), true, "Sensitive clipboard item hidden"],
    ["a pair across the cut is not split", `${"e".repeat(179)}${pair}tail`, false, `${"e".repeat(179)}...`],
    ["a pair before the cut stays whole", `${"f".repeat(178)}${pair}tail`, false, `${"f".repeat(178)}${pair}...`],
  ])("%s", (_name, text, sensitive, expected) => {
    expect(historyPreviewText(text, sensitive)).toBe(expected);
  });

  it("never leaves a lone high surrogate", () => {
    const text = pair.repeat(200);
    for (let limit = 1; limit < 30; limit++) {
      const cut = cutCodeUnits(text, limit);
      expect(cut).toBe(pair.repeat(Math.floor(limit / 2)));
    }
  });
});
