import { inDesktopShell, invoke } from "../bridge";
import { translations } from "../i18n/i18n";
import type { AppSettings } from "../settings/types";
import { dailyCapReached, isTokenCapped } from "./providers";

export interface AiUsage {
  requests: number;
  inputTokens: number;
  outputTokens: number;
}

// Made once per language: a new formatter is costly, and a field can be drawn at every key.
let countFormat: { language: string; format: Intl.NumberFormat } | undefined;

/**
 * Grouped as the UI language groups numbers (the host's own locale may be plain C, which groups nothing),
 * always in Latin digits, which the number fields read back.
 */
export function formatCount(value: number): string {
  const language = translations().language;
  if (countFormat?.language !== language) {
    let format: Intl.NumberFormat;
    try {
      format = new Intl.NumberFormat(`${language}-u-nu-latn`);
    } catch {
      format = new Intl.NumberFormat("en");
    }
    countFormat = { language, format };
  }
  return countFormat.format.format(value);
}

export function dailyCapText(used: number, cap: number): string {
  return translations().t("status.dailyCapReached", { used: formatCount(used), cap: formatCount(cap) });
}

/** Run by the small windows before an AI request: the error text to show, or undefined to go ahead. */
export async function dailyCapPreCheck(settings: AppSettings): Promise<string | undefined> {
  if (!inDesktopShell || !isTokenCapped(settings.provider) || !(settings.dailyTokenCap > 0)) return undefined;
  let used = 0;
  try {
    const usage = await invoke<AiUsage>("get_ai_usage");
    used = (usage?.inputTokens ?? 0) + (usage?.outputTokens ?? 0);
  } catch {
    used = 0;
  }
  return dailyCapReached(settings.provider, used, settings.dailyTokenCap)
    ? dailyCapText(used, settings.dailyTokenCap)
    : undefined;
}
