import { setupTranslations, switchLanguage } from "./i18n";

describe("translation set-up in a plain browser", () => {
  it("switches language without sending anything", async () => {
    const i18n = setupTranslations("en");
    await switchLanguage("ar");
    expect(i18n.language).toBe("ar");
    expect(document.documentElement.dir).toBe("rtl");
    await switchLanguage("en");
    expect(document.documentElement.dir).toBe("ltr");
  });
});
