export interface UiLanguage {
  code: string;
  englishName: string;
  nativeName: string;
  flagCountry: string;
}

export const uiLanguages: readonly UiLanguage[] = [
  { code: "en", englishName: "English", nativeName: "English", flagCountry: "US" },
  { code: "nl", englishName: "Dutch", nativeName: "Nederlands", flagCountry: "NL" },
  { code: "de", englishName: "German", nativeName: "Deutsch", flagCountry: "DE" },
  { code: "zh", englishName: "Chinese (Simplified)", nativeName: "简体中文", flagCountry: "CN" },
  { code: "es", englishName: "Spanish", nativeName: "Español", flagCountry: "ES" },
  { code: "pt-PT", englishName: "Portuguese", nativeName: "Português", flagCountry: "PT" },
  { code: "pt-BR", englishName: "Brazilian Portuguese", nativeName: "Português (Brasil)", flagCountry: "BR" },
  { code: "ru", englishName: "Russian", nativeName: "Русский", flagCountry: "RU" },
  { code: "ja", englishName: "Japanese", nativeName: "日本語", flagCountry: "JP" },
  { code: "fr", englishName: "French", nativeName: "Français", flagCountry: "FR" },
  { code: "hi", englishName: "Hindi", nativeName: "हिन्दी", flagCountry: "IN" },
  { code: "ko", englishName: "Korean", nativeName: "한국어", flagCountry: "KR" },
  { code: "it", englishName: "Italian", nativeName: "Italiano", flagCountry: "IT" },
  { code: "tr", englishName: "Turkish", nativeName: "Türkçe", flagCountry: "TR" },
  { code: "pl", englishName: "Polish", nativeName: "Polski", flagCountry: "PL" },
  { code: "id", englishName: "Indonesian", nativeName: "Bahasa Indonesia", flagCountry: "ID" },
  { code: "vi", englishName: "Vietnamese", nativeName: "Tiếng Việt", flagCountry: "VN" },
  { code: "th", englishName: "Thai", nativeName: "ไทย", flagCountry: "TH" },
  { code: "uk", englishName: "Ukrainian", nativeName: "Українська", flagCountry: "UA" },
  { code: "ar", englishName: "Arabic", nativeName: "العربية", flagCountry: "SA" },
  { code: "fa", englishName: "Persian", nativeName: "فارسی", flagCountry: "IR" },
];

export const uiLanguageCodes: readonly string[] = uiLanguages.map((l) => l.code);

/** Menu order: by English name in the UI's collation. */
export function uiLanguagesByEnglishName(locale?: string): UiLanguage[] {
  const collator = new Intl.Collator(locale);
  return [...uiLanguages].sort((a, b) => collator.compare(a.englishName, b.englishName));
}

export function uiLanguageLabel(language: UiLanguage): string {
  return `${language.englishName} · ${language.nativeName}`;
}

export const translateTargets: readonly string[] = [
  "Arabic",
  "Chinese (Simplified)",
  "Dutch",
  "English",
  "French",
  "German",
  "Hindi",
  "Indonesian",
  "Italian",
  "Japanese",
  "Korean",
  "Persian (Farsi)",
  "Polish",
  "Portuguese",
  "Russian",
  "Spanish",
  "Thai",
  "Turkish",
  "Ukrainian",
  "Urdu",
  "Vietnamese",
];
