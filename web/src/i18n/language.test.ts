import { pickUiLanguage, textDirection } from "./language";

describe("pickUiLanguage", () => {
  it.each<[string[], string]>([
    [["de-AT", "en"], "de"],
    [["zh-TW", "en"], "zh"],
    [["zh-Hans-CN"], "zh"],
    [["pt"], "pt-PT"],
    [["pt_BR"], "pt-BR"],
    [["pt-br"], "pt-BR"],
    [["PT-PT"], "pt-PT"],
    [["fr-CA"], "fr"],
    [["sw"], "en"],
    [["sw", "it"], "it"],
    [["", "ja-JP"], "ja"],
    [["EN-us"], "en"],
    [["fa-IR"], "fa"],
    [[], "en"],
  ])("%j gives %s", (tags, expected) => {
    expect(pickUiLanguage(tags)).toBe(expected);
  });
});

describe("textDirection", () => {
  it.each([
    ["ar", "rtl"],
    ["fa", "rtl"],
    ["ar-EG", "rtl"],
    ["en", "ltr"],
    ["he", "ltr"],
    ["xx", "ltr"],
  ])("%s is %s", (code, dir) => {
    expect(textDirection(code)).toBe(dir);
  });
});
