import en from "./locales/en.json";

export type TranslationTable = { [key: string]: string | TranslationTable };

/** English is the reference and the fallback, so it ships with every page. */
export const englishTable: TranslationTable = en;

const otherTables = import.meta.glob<TranslationTable>(["./locales/*.json", "!./locales/en.json"], { import: "default" });

/**
 * Loaders of the other tables, one per UI language code ("./locales/<code>.json"). They are
 * fetched on first use so the main window's first load carries only English. A table here
 * needs every English key, with the plural forms its plural rules ask for.
 */
export const tableLoaders: Readonly<Record<string, () => Promise<TranslationTable>>> = Object.fromEntries(
  Object.entries(otherTables).map(([path, load]) => [path.replace(/^.*\/(.+)\.json$/, "$1"), load]),
);

/** The table of a UI language, English included; undefined for a code that has none. */
export async function loadTable(code: string): Promise<TranslationTable | undefined> {
  if (code === "en") return englishTable;
  const load = tableLoaders[code];
  return load ? load() : undefined;
}

export const pluralSuffixes = ["zero", "one", "two", "few", "many", "other"] as const;

/** The plural categories a language's rules produce, as the platform reports them. */
export function pluralCategories(code: string): string[] {
  return new Intl.PluralRules(code).resolvedOptions().pluralCategories as string[];
}

/** Every "<key>_<category>" base key of a table, keyed by dotted path. */
export function pluralKeys(table: TranslationTable, prefix = ""): Map<string, Set<string>> {
  const found = new Map<string, Set<string>>();
  for (const [key, value] of Object.entries(table)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value !== "string") {
      for (const [base, forms] of pluralKeys(value, path)) found.set(base, forms);
      continue;
    }
    const match = /^(.*)_(zero|one|two|few|many|other)$/.exec(path);
    if (!match) continue;
    const forms = found.get(match[1]) ?? new Set<string>();
    forms.add(match[2]);
    found.set(match[1], forms);
  }
  return found;
}

/**
 * A copy of the table in which every plural key has each category the language needs.
 * A missing form borrows the language's own "other" text, so a large count in French,
 * Spanish, Italian or Portuguese ("many") never drops to the English text.
 */
export function withCompletePluralForms(table: TranslationTable, code: string): TranslationTable {
  const needed = pluralCategories(code);
  const copy: TranslationTable = structuredClone(table);
  for (const [base, forms] of pluralKeys(table)) {
    const parts = base.split(".");
    const leaf = parts.pop() as string;
    let node = copy;
    for (const part of parts) node = node[part] as TranslationTable;
    const other = node[`${leaf}_other`];
    if (typeof other !== "string") continue;
    for (const category of needed) if (!forms.has(category)) node[`${leaf}_${category}`] = other;
  }
  return copy;
}
