import { mockBridge } from "../test/mockBridge";
import type { i18n as I18n } from "i18next";
import { setupTranslations, switchLanguage } from "./i18n";

// A language other than English changes once its table has loaded.
function nextLanguage(i18n: I18n): Promise<string> {
  return new Promise((resolve) => {
    const changed = (code: string) => {
      i18n.off("languageChanged", changed);
      resolve(code);
    };
    i18n.on("languageChanged", changed);
  });
}

describe("translation set-up in the desktop shell", () => {
  it("tells the back end the start language and follows language-changed", async () => {
    mockBridge.handle("set_locale", null);
    const i18n = setupTranslations("de");
    expect(mockBridge.callsOf("set_locale")).toEqual([{ locale: "de" }]);
    expect(document.documentElement.lang).toBe("de");

    const changed = nextLanguage(i18n);
    mockBridge.deliver("language-changed", { locale: "ar" });
    expect(await changed).toBe("ar");
    expect(i18n.language).toBe("ar");
    expect(document.documentElement.dir).toBe("rtl");

    for (const payload of [{ locale: "" }, {}, null, "fr"]) mockBridge.deliver("language-changed", payload);
    expect(i18n.language).toBe("ar");

    mockBridge.deliver("language-changed", { locale: "en" });
    expect(document.documentElement.dir).toBe("ltr");
    expect(document.documentElement.lang).toBe("en");
  });

  it("a switch changes this window, tells the back end and every window, and survives their failures", async () => {
    mockBridge.fail("set_locale", "locale poisoned");
    const i18n = setupTranslations("en");
    await switchLanguage("fa");
    expect(i18n.language).toBe("fa");
    expect(document.documentElement.dir).toBe("rtl");
    expect(mockBridge.callsOf("set_locale")).toEqual([{ locale: "en" }, { locale: "fa" }]);
    expect(mockBridge.emitted).toContainEqual({ event: "language-changed", payload: { locale: "fa" } });
  });
});
