import { uiLanguageCodes } from "../catalogues/languages";
import en from "./locales/en.json";
import { createTranslations } from "./i18n";
import { pluralCategories, pluralKeys, translationTables, withCompletePluralForms, type TranslationTable } from "./tables";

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
      settings: 199,
      overlay: 56,
      status: 85,
      panel: 59,
      welcomeTour: 20,
      actions: 39,
      actionDisplay: 7,
      updates: 15,
      signIn: 18,
      account: 2,
      voice: 19,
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
