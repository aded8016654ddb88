import patternTable from "@config/sensitive_patterns.json";
import { cutCodeUnits } from "../shared/text";

export interface PatternDef {
  id: string;
  pattern: string;
  flags: string;
}

export const sensitivePatterns: readonly PatternDef[] = patternTable;

// Compiled once, without the global flag, so test() keeps no state between calls.
const compiled: readonly RegExp[] = sensitivePatterns.map(
  (def) => new RegExp(def.pattern, def.flags.includes("i") ? "iu" : "u"),
);

/** True when any sensitive pattern matches anywhere in the text. */
export function looksSensitiveText(text: string): boolean {
  return compiled.some((re) => re.test(text));
}

/** The ids of the patterns that match, in table order. */
export function matchingPatternIds(text: string): string[] {
  return sensitivePatterns.filter((_, i) => compiled[i].test(text)).map((def) => def.id);
}

export const sensitivePreviewText = "Sensitive clipboard item hidden";
const previewLimit = 180;

export function historyPreviewText(text: string, sensitive: boolean): string {
  if (sensitive) return sensitivePreviewText;
  if (text.length > previewLimit) return `${cutCodeUnits(text, previewLimit).trim()}...`;
  return text;
}
