import i18next, { type BackendModule, type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { emit, inDesktopShell, invoke, listen } from "../bridge";
import { textDirection } from "./language";
import { englishTable, loadTable, withCompletePluralForms } from "./tables";

let instance: I18n | undefined;

function markDocument(code: string): void {
  document.documentElement.lang = code;
  document.documentElement.dir = textDirection(code);
}

function tellBackEnd(code: string): void {
  if (!inDesktopShell) return;
  invoke("set_locale", { locale: code }).catch(() => {});
}

/** Hands i18next a language's table when it first needs it; a code without one has no texts of its own. */
const tableBackend: BackendModule = {
  type: "backend",
  init() {},
  read(language, _namespace, callback) {
    loadTable(language).then(
      (table) => callback(null, table ? withCompletePluralForms(table, language) : {}),
      (error: unknown) => callback(String(error), false),
    );
  },
};

/**
 * Creates the page's translation instance, English as the fallback. English is ready at once;
 * another language is ready when its table has loaded (views wait for it, and a change of
 * language completes only then).
 */
export function createTranslations(language: string): I18n {
  const i18n = i18next.createInstance();
  instance = i18n;
  i18n
    .use(initReactI18next)
    .use(tableBackend)
    .init({
      resources: { en: { translation: withCompletePluralForms(englishTable, "en") } },
      partialBundledLanguages: true,
      lng: language,
      fallbackLng: "en",
      interpolation: { escapeValue: false },
      initAsync: false,
      returnNull: false,
    })
    .catch((error: unknown) => console.error("[i18n] init failed:", error));
  return i18n;
}

/** The page's translation set-up; runs once per window before any view renders. */
export function setupTranslations(startLanguage: string): I18n {
  const i18n = createTranslations(startLanguage);
  i18n.on("languageChanged", markDocument);
  markDocument(i18n.language || startLanguage);
  tellBackEnd(startLanguage);
  if (inDesktopShell) {
    listen<{ locale?: unknown }>("language-changed", (event) => {
      const locale = event.payload?.locale;
      if (typeof locale === "string" && locale !== "") void i18n.changeLanguage(locale);
    }).catch(() => {});
  }
  return i18n;
}

export function translations(): I18n {
  if (!instance) throw new Error("translations used before setupTranslations");
  return instance;
}

/** Switches this window, then tells the back end and every window. The caller stores the choice. */
export async function switchLanguage(code: string): Promise<void> {
  await translations().changeLanguage(code);
  if (!inDesktopShell) return;
  tellBackEnd(code);
  await emit("language-changed", { locale: code }).catch(() => {});
}
