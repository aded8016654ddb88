import { uiLanguageCodes } from "../catalogues/languages";
import en from "./locales/en.json";
import { createTranslations } from "./i18n";
import { loadTable, pluralCategories, pluralKeys, tableLoaders, withCompletePluralForms, type TranslationTable } from "./tables";

const tableFiles = import.meta.glob<TranslationTable>("./locales/*.json", { eager: true, import: "default" });
const translationTables: Record<string, TranslationTable> = Object.fromEntries(
  Object.entries(tableFiles).map(([path, table]) => [path.replace(/^.*\/(.+)\.json$/, "$1"), table]),
);
const otherCodes = uiLanguageCodes.filter((code) => code !== "en");

function leafKeys(table: TranslationTable, prefix = ""): string[] {
  return Object.entries(table).flatMap(([key, value]) => {
    const path = prefix ? `${prefix}.${key}` : key;
    return typeof value === "string" ? [path] : leafKeys(value, path);
  });
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
}

function lookup(table: TranslationTable, key: string): string | undefined {
  let node: string | TranslationTable | undefined = table;
  for (const part of key.split(".")) node = typeof node === "object" ? node[part] : undefined;
  return typeof node === "string" ? node : undefined;
}

const englishKeys = leafKeys(en).filter((k) => !/_(zero|one|two|few|many|other)$/.test(k));

describe("translation tables", () => {
  it("English holds the whole inventory", () => {
    const all = leafKeys(en);
    const groups = Object.fromEntries(Object.keys(en).map((g) => [g, all.filter((k) => k.startsWith(`${g}.`)).length]));
    expect(groups).toEqual({
      toggles: 8,
      common: 5,
      settings: 203,
      overlay: 56,
      status: 91,
      panel: 65,
      welcomeTour: 22,
      actions: 39,
      actionDisplay: 7,
      updates: 19,
      signIn: 18,
      account: 2,
      voice: 20,
      errors: 6,
    });
    expect([...pluralKeys(en).keys()]).toEqual(["overlay.inline.character"]);
  });

  it("every table is a known UI language with every English key and the same placeholders", () => {
    for (const [code, table] of Object.entries(translationTables)) {
      expect(uiLanguageCodes).toContain(code);
      for (const key of englishKeys) {
        const text = lookup(table, key);
        expect(text, `${code}: ${key}`).toBeTypeOf("string");
        expect(placeholders(text as string), `${code}: ${key}`).toEqual(placeholders(lookup(en, key) as string));
      }
    }
  });

  it("every table has each plural form its language's rules produce", () => {
    for (const [code, table] of Object.entries(translationTables)) {
      for (const [base, forms] of pluralKeys(en)) {
        const present = pluralKeys(table).get(base) ?? new Set<string>();
        for (const category of pluralCategories(code)) expect(present, `${code}: ${base}_${category}`).toContain(category);
        expect(forms.size).toBeGreaterThan(0);
      }
    }
  });

  it.each(["fr", "es", "it", "pt-PT", "pt-BR"])("%s needs the many form, and a table without it borrows its own other", (code) => {
    expect(pluralCategories(code)).toContain("many");
    const table = { count: { item_one: "un", item_other: "des" } };
    const complete = withCompletePluralForms(table, code) as { count: Record<string, string> };
    expect(complete.count.item_many).toBe("des");
    expect(table.count).not.toHaveProperty("item_many");
  });

  it("picks plural forms by the current language's rules", () => {
    const i18n = createTranslations("en");
    i18n.addResourceBundle("ru", "translation", withCompletePluralForms({ p: { c_one: "one", c_few: "few", c_many: "many", c_other: "other" } }, "ru"));
    i18n.addResourceBundle("fr", "translation", withCompletePluralForms({ p: { c_one: "un", c_other: "autres" } }, "fr"));
    expect(i18n.t("overlay.inline.character", { count: 1 })).toBe("character");
    expect(i18n.t("overlay.inline.character", { count: 0 })).toBe("characters");
    expect(i18n.t("overlay.inline.character", { count: 2 })).toBe("characters");
    expect(i18n.t("p.c", { count: 3, lng: "ru" })).toBe("few");
    expect(i18n.t("p.c", { count: 5, lng: "ru" })).toBe("many");
    expect(i18n.t("p.c", { count: 1_000_000, lng: "fr" })).toBe("autres");
  });

  it("fills placeholders without escaping and falls back to English, then the default, then the key", () => {
    const i18n = createTranslations("xx");
    expect(i18n.t("status.genericError", { detail: "<b>&" })).toBe("Something went wrong: <b>&");
    expect(i18n.t("no.such.key", { defaultValue: "Fallback" })).toBe("Fallback");
    expect(i18n.t("no.such.key")).toBe("no.such.key");
  });
});

// Texts that may read the same as English: names, the support address, formats, and the
// words a language really does share with English. Keys listed with "*" may match in any language.
const mayEqualEnglish: Record<string, readonly string[]> = {
  "common.appName": ["*"],
  "common.confirmTitle": ["*"],
  "common.ok": ["*"],
  "settings.about.supportEmail": ["*"],
  "settings.about.studioButton": ["*"],
  "settings.general.iconOrvel": ["*"],
  "settings.ai.apiKeyPlaceholderEmpty": ["*"],
  "signIn.emailPlaceholder": ["*"],
  "settings.history.maxClipSizeValue": ["*"],
  "updates.downloading.progress": ["*"],
  // punctuation: the comma of the language's script
  "panel.cardNameSeparator": ["*"],
  // the same word in the language itself
  "settings.groups.ai": ["nl", "pl", "id", "vi"],
  "settings.tabs.AI": ["nl", "pl", "id", "vi"],
  "panel.tagAi": ["nl", "zh", "ja", "ko", "pl", "id", "vi", "th"],
  "settings.groups.app": ["de", "it"],
  "settings.ignoredApps.colApp": ["nl", "de", "es", "pt-PT", "pt-BR", "it"],
  "settings.general.iconRobot": ["nl", "es", "fr", "it", "tr", "pl", "id"],
  "settings.ai.sections.account": ["nl", "it"],
  "settings.about.commitLabel": ["nl", "es", "pt-PT", "pt-BR", "fr", "it", "tr", "pl", "id", "vi"],
  "updates.actions.later": ["nl"],
  "settings.general.themeSystem": ["de"],
  "panel.tagText": ["de"],
  "panel.tagScreenshot": ["de", "it"],
  "voice.pause": ["de", "fr"],
  "settings.tabs.General": ["es"],
  "settings.titles.general": ["es"],
  "settings.ai.metricTotal": ["es", "pt-PT", "pt-BR", "fr"],
  "overlay.inline.statusError": ["es"],
  "settings.tabs.Actions": ["fr"],
  "actionDisplay.sectionLabel": ["fr"],
  "settings.actions.instructions": ["fr"],
  "settings.history.clipboardMode.dur1m": ["fr"],
  "settings.history.clipboardMode.dur2m": ["fr"],
  "settings.history.clipboardMode.dur5m": ["fr"],
  "settings.ai.metricInput": ["it"],
  "settings.ai.metricOutput": ["it"],
  "signIn.emailLabel": ["it", "id", "vi"],
  "settings.ai.model": ["tr"],
};

// A language written in its own script has at least one letter of it in every text that is not a name.
const ownScript: Record<string, RegExp> = {
  zh: /\p{Script=Han}/u,
  ja: /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u,
  ko: /\p{Script=Hangul}/u,
  hi: /\p{Script=Devanagari}/u,
  th: /\p{Script=Thai}/u,
  ar: /\p{Script=Arabic}/u,
  fa: /\p{Script=Arabic}/u,
  ru: /\p{Script=Cyrillic}/u,
  uk: /\p{Script=Cyrillic}/u,
};

/** The English text of a key; a plural form English lacks ("few", "many", ...) reads as English "other". */
function englishText(key: string): string {
  const base = key.replace(/_(zero|one|two|few|many|other)$/, "");
  return (lookup(en, key) ?? lookup(en, `${base}_other`)) as string;
}

function mayMatch(code: string, key: string): boolean {
  const allowed = mayEqualEnglish[key] ?? [];
  return allowed.includes("*") || allowed.includes(code);
}

describe("the tables of the other UI languages", () => {
  const englishLeaves = leafKeys(en);

  it("there is one table per UI language and a loader for each but English", () => {
    expect(Object.keys(translationTables).sort()).toEqual([...uiLanguageCodes].sort());
    expect(Object.keys(tableLoaders).sort()).toEqual([...otherCodes].sort());
  });

  it.each(otherCodes)("%s has exactly the English keys, its own plural forms and no empty text", (code) => {
    const table = translationTables[code];
    const singular = leafKeys(table).filter((k) => !/_(zero|one|two|few|many|other)$/.test(k));
    expect(singular.sort()).toEqual([...englishKeys].sort());
    for (const [base] of pluralKeys(en)) {
      expect([...(pluralKeys(table).get(base) ?? [])].sort(), `${code}: ${base}`).toEqual([...pluralCategories(code)].sort());
    }
    for (const key of leafKeys(table)) expect((lookup(table, key) as string).trim(), `${code}: ${key}`).not.toBe("");
  });

  it.each(otherCodes)("%s keeps each key's placeholders, in every plural form", (code) => {
    const table = translationTables[code];
    for (const key of leafKeys(table)) {
      expect(placeholders(lookup(table, key) as string), `${code}: ${key}`).toEqual(placeholders(englishText(key)));
    }
  });

  it.each(otherCodes)("%s leaves no text in English but names and formats", (code) => {
    const table = translationTables[code];
    const script = ownScript[code];
    const untranslated = leafKeys(table).filter((key) => {
      if (mayMatch(code, key.replace(/_(zero|one|two|few|many|other)$/, ""))) return false;
      const text = lookup(table, key) as string;
      const bare = text.replace(/\{\{\w+\}\}|Bexona|Tavimore|OpenAI|Anthropic|Ollama|Google|Microsoft|OCR|API|JSON|URL/g, "");
      return text === englishText(key) || (script !== undefined && !script.test(bare));
    });
    expect(untranslated).toEqual([]);
  });

  it.each(otherCodes)("%s keeps the product name in Latin letters and the support address", (code) => {
    const table = translationTables[code];
    for (const key of englishLeaves) {
      const english = lookup(en, key) as string;
      for (const name of ["Bexona Tavimore", "Tavimore"]) {
        if (english.includes(name)) expect(lookup(table, key), `${code}: ${key}`).toContain(name);
      }
    }
    expect(lookup(table, "settings.about.supportEmail")).toBe(lookup(en, "settings.about.supportEmail"));
  });

  it.each([
    ["ru", [[1, "one"], [3, "few"], [5, "many"], [1.5, "other"]]],
    ["ar", [[0, "zero"], [1, "one"], [2, "two"], [3, "few"], [11, "many"], [100, "other"]]],
    ["fr", [[1, "one"], [2, "other"], [1_000_000, "many"]]],
  ] as const)("a %s table loads on first use and counts by its own rules", async (code, cases) => {
    const i18n = createTranslations("en");
    await i18n.changeLanguage(code);
    expect(i18n.language).toBe(code);
    const table = (await loadTable(code)) as TranslationTable;
    for (const [count, category] of cases) {
      expect(i18n.t("overlay.inline.character", { count }), `${code} ${count}`).toBe(lookup(table, `overlay.inline.character_${category}`));
    }
    expect(i18n.t("settings.about.supportEmail")).toBe(lookup(en, "settings.about.supportEmail"));
  });

  it("an unknown language code has no table and shows English", async () => {
    expect(await loadTable("xx")).toBeUndefined();
    const i18n = createTranslations("en");
    await i18n.changeLanguage("xx");
    expect(i18n.t("common.cancel")).toBe("Cancel");
  });
});

// Rough on-screen width: East Asian wide letters take two columns, combining marks none.
function displayWidth(text: string): number {
  return [...text].reduce(
    (width, char) =>
      width + (/\p{M}/u.test(char) ? 0 : /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\uFF00-\uFFEF]/u.test(char) ? 2 : 1),
    0,
  );
}

// Labels that share one row or one fixed cell, and how wide they may be together (English needs
// about three quarters of each): the inline overlay is 360 px wide, the action grid's cells 200 px.
const tightPlaces: [string, readonly string[], number][] = [
  ...["fix_grammar", "expand", "summarize", "translate", "clarify", "fact_check", "structure", "action_items", "shorten", "draft_reply", "extract_text", "describe_image", "summarize_screenshot"].map(
    (id): [string, readonly string[], number] => [`action ${id}`, [`actions.${id}.label`], 22],
  ),
  ["inline overlay result buttons", ["overlay.inline.retryButton", "overlay.inline.closeButton", "overlay.inline.copyButton", "overlay.inline.copyAndPasteButton"], 34],
  ["inline overlay expander", ["overlay.inline.showAllActions"], 18],
  ["inline overlay collapser", ["overlay.inline.showLess"], 18],
  ["main window result buttons", ["panel.copy", "panel.copyAndPaste", "panel.regenerate"], 40],
  ...["General", "History", "Ignored Apps", "AI", "Actions", "Shortcut", "About"].map(
    (tab): [string, readonly string[], number] => [`settings tab ${tab}`, [`settings.tabs.${tab}`], 20],
  ),
];

// Texts that name the same thing in two places read the same in every language.
const sameThing: [string, string][] = [
  ["overlay.imagePalette.extractTextLabel", "actions.extract_text.label"],
  ["overlay.imagePalette.describeImageLabel", "actions.describe_image.label"],
  ["overlay.imagePalette.summarizeScreenshotLabel", "actions.summarize_screenshot.label"],
  ["overlay.inline.copyButton", "panel.copy"],
  ["overlay.imagePalette.copyButton", "panel.copy"],
  ["overlay.inline.copyAndPasteButton", "panel.copyAndPaste"],
  ["overlay.inline.copyAndPasteTip", "panel.copyAndPasteTip"],
  ["settings.ai.managed.signOut", "account.signOut"],
];

describe("the texts fit their places and agree with each other", () => {
  it.each(tightPlaces)("%s stays narrow in every language", (_place, keys, budget) => {
    for (const [code, table] of Object.entries(translationTables)) {
      const width = keys.reduce((sum, key) => sum + displayWidth(lookup(table, key) as string), 0);
      expect(width, `${code}: ${keys.map((key) => lookup(table, key)).join(" | ")}`).toBeLessThanOrEqual(budget);
    }
  });

  it.each(sameThing)("%s reads as %s", (key, twin) => {
    for (const [code, table] of Object.entries(translationTables)) expect(lookup(table, key), code).toBe(lookup(table, twin));
  });
});
