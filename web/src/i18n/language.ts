import { uiLanguageCodes } from "../catalogues/languages";

export const rtlLanguages: readonly string[] = ["ar", "fa"];

/** The UI language for a list of language tags, in order of preference; "en" when none fits. */
export function pickUiLanguage(tags: readonly string[]): string {
  for (const raw of tags) {
    if (!raw) continue;
    const tag = raw.toLowerCase();
    const exact = uiLanguageCodes.find((code) => code.toLowerCase() === tag);
    if (exact) return exact;
    if (tag.startsWith("zh")) return "zh";
    if (tag.startsWith("pt")) return tag.includes("br") ? "pt-BR" : "pt-PT";
    const base = tag.split("-")[0];
    const byBase = uiLanguageCodes.find((code) => code === base);
    if (byBase) return byBase;
  }
  return "en";
}

export function detectBrowserLanguage(): string {
  if (typeof navigator === "undefined") return "en";
  const list = navigator.languages ?? [];
  if (list.length > 0) return pickUiLanguage(list);
  return navigator.language ? pickUiLanguage([navigator.language]) : "en";
}

export function textDirection(code: string): "rtl" | "ltr" {
  return rtlLanguages.includes(code.split("-")[0]) ? "rtl" : "ltr";
}
