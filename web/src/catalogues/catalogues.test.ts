import { createTranslations } from "../i18n/i18n";
import { builtinActions, configuredActions, defaultActionConfigs, defaultActionShortcuts, localizedDefault } from "./actions";
import { colorThemes, inlineActionIcons } from "./appearance";
import { translateTargets, uiLanguages, uiLanguagesByEnglishName } from "./languages";

describe("catalogues", () => {
  it("lists the 13 actions in grid order with ten shortcuts", () => {
    expect(builtinActions.map((a) => a.id)).toEqual([
      "fix_grammar",
      "expand",
      "summarize",
      "translate",
      "clarify",
      "fact_check",
      "structure",
      "action_items",
      "shorten",
      "draft_reply",
      "extract_text",
      "describe_image",
      "summarize_screenshot",
    ]);
    expect(Object.values(defaultActionShortcuts)).toEqual(["Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9", "Ctrl+0"]);
    expect(Object.keys(defaultActionConfigs)).toHaveLength(13);
  });

  it("keeps 21 UI languages, 21 targets, 6 themes and 6 inline icons", () => {
    expect(uiLanguages).toHaveLength(21);
    expect(uiLanguages[0].code).toBe("en");
    expect(translateTargets).toHaveLength(21);
    expect(translateTargets).toContain("Urdu");
    expect(translateTargets).not.toContain("Brazilian Portuguese");
    expect(colorThemes.map((c) => c.id)).toEqual(["ember", "slate", "forest", "sunset", "midnight", "mono"]);
    expect(inlineActionIcons.map((i) => i.id)).toEqual(["orvel", "wand", "sparkle", "lightning", "star", "robot"]);
  });

  it("sorts the language menu by English name", () => {
    const menu = uiLanguagesByEnglishName("en");
    expect(menu[0].englishName).toBe("Arabic");
    expect(menu[menu.length - 1].englishName).toBe("Vietnamese");
  });

  it.each([
    ["Rewrite", "Rewrite", "Umschreiben", "Umschreiben"],
    ["Rewrite!", "Rewrite", "Umschreiben", "Rewrite!"],
  ])("a stored %j is shown as %j", (stored, english, translated, shown) => {
    expect(localizedDefault(stored, english, translated)).toBe(shown);
  });

  it("untouched actions show and send the UI language's texts; edited ones are kept as typed", () => {
    const i18n = createTranslations("de");
    i18n.addResourceBundle("de", "translation", {
      actions: { fix_grammar: { label: "Umschreiben", hint: "Grammatik", instructions: "Korrigiere den Text." } },
    });
    const t = (key: string) => i18n.t(key);
    const untouched = configuredActions(defaultActionConfigs, t)[0];
    expect(untouched).toMatchObject({ label: "Umschreiben", hint: "Grammatik", instructions: "Korrigiere den Text.", imageOnly: false });
    const edited = configuredActions({ ...defaultActionConfigs, fix_grammar: { label: "Rewrite", instructions: "My own." } }, t)[0];
    expect(edited).toMatchObject({ label: "Umschreiben", instructions: "My own." });
    expect(configuredActions(defaultActionConfigs, t)[1].label).toBe("Expand");
    expect(configuredActions(defaultActionConfigs, t)[12].imageOnly).toBe(true);
  });
});
