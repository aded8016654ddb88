import type { TFunction } from "i18next";
import { errorText } from "../bridge";

/** How many technical error texts the diagnostics keep, newest last. */
export const keptTechnicalErrors = 20;
const technicalErrors: string[] = [];

type Rule = [RegExp, (match: RegExpMatchArray, t: TFunction) => string];

// The back end's transport failures, by the shape of their English text. The cause after the colon is the
// HTTP client's own wording, which means nothing to a person: it goes to the log and the diagnostics.
const rules: readonly Rule[] = [
  [/^(OpenAI|Anthropic|Ollama) did not answer within (\d+) seconds\.$/, (m, t) => t("errors.timedOut", { provider: m[1], seconds: m[2] })],
  [/^Ollama isn't running at (\S+) \u2014 start Ollama and try again\.$/, (m, t) => t("errors.ollamaNotRunning", { address: m[1] })],
  [/^Could not reach (OpenAI|Anthropic): /, (m, t) => t("errors.unreachable", { provider: m[1] })],
  [/^Could not reach Ollama at (\S+): /, (m, t) => t("errors.ollamaUnreachable", { address: m[1] })],
  [/^Could not read (OpenAI|Anthropic|Ollama) response: /, (m, t) => t("errors.replyCut", { provider: m[1] })],
  [/^(?:Sign-in failed: )?network: /, (_m, t) => t("errors.serviceUnreachable")],
];

function noteTechnical(text: string): void {
  console.warn(`[transport] ${text}`);
  technicalErrors.push(`${new Date().toISOString()} ${text}`);
  if (technicalErrors.length > keptTechnicalErrors) technicalErrors.shift();
}

/** One plain sentence in the UI language for a transport failure; any other error text as it came. */
export function plainErrorText(error: unknown, t: TFunction): string {
  const message = errorText(error);
  for (const [pattern, sentence] of rules) {
    const match = message.match(pattern);
    if (match) {
      noteTechnical(message);
      return sentence(match, t);
    }
  }
  return message;
}

/** The technical texts behind the plain sentences shown so far, for "Copy diagnostics". */
export function recentTechnicalErrors(): readonly string[] {
  return technicalErrors;
}
