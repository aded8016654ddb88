import { setupTranslations, switchLanguage } from "../i18n/i18n";
import { tokenCapFromInput } from "../views/settings/aiModels";
import { formatCount } from "./dailyCap";

describe("formatCount", () => {
  it.each([
    ["en", "100,000"],
    ["de", "100.000"],
    ["ar", "100,000"],
    ["fr", "100\u202f000"],
  ])("groups in %s with Latin digits, and the token cap field reads it back", async (code, shown) => {
    setupTranslations("en");
    await switchLanguage(code);
    expect(formatCount(100_000)).toBe(shown);
    expect(tokenCapFromInput(formatCount(250_000))).toBe(250_000);
  });
});
