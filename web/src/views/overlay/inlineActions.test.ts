import { storageKeys } from "../../settings/storage";
import {
  clampIconPoint,
  hoverTest,
  isInlineIconId,
  loadInlineFavorites,
  paletteWindowHeight,
  recordInlineFavorite,
  shouldAdoptClipboardText,
  type PaletteLayout,
} from "./inlineActions";

describe("inline favourites", () => {
  it.each<[string, string | null, string[]]>([
    ["missing", null, ["fix_grammar", "summarize", "shorten"]],
    ["not JSON", "[summarize", ["fix_grammar", "summarize", "shorten"]],
    ["not an array", '{"a":1}', ["fix_grammar", "summarize", "shorten"]],
    ["not all strings", '["expand", 3]', ["fix_grammar", "summarize", "shorten"]],
    ["short", '["summarize"]', ["summarize", "fix_grammar", "shorten"]],
    ["with an unknown id", '["nope", "clarify", "expand"]', ["clarify", "expand", "fix_grammar"]],
    ["with an image action", '["extract_text", "expand"]', ["expand", "fix_grammar", "summarize"]],
    ["too long", '["a", "draft_reply", "expand", "clarify", "shorten"]', ["draft_reply", "expand", "clarify"]],
  ])("%s in storage", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(storageKeys.inlineFavorites, stored);
    expect(loadInlineFavorites()).toEqual(expected);
  });

  it("falls back to the defaults when storage is unavailable", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    expect(loadInlineFavorites()).toEqual(["fix_grammar", "summarize", "shorten"]);
    vi.restoreAllMocks();
  });

  it.each([
    ["shorten", ["shorten", "fix_grammar", "summarize"]],
    ["summarize", ["summarize", "fix_grammar", "shorten"]],
    ["fix_grammar", ["fix_grammar", "summarize", "shorten"]],
  ])("running %s reorders the defaults", (id, expected) => {
    recordInlineFavorite(id);
    expect(JSON.parse(localStorage.getItem(storageKeys.inlineFavorites) ?? "[]")).toEqual(expected);
  });

  it("ignores ids that are not inline text actions", () => {
    recordInlineFavorite("describe_image");
    expect(localStorage.getItem(storageKeys.inlineFavorites)).toBeNull();
  });
});

describe("inline helpers", () => {
  it.each([
    ["orvel", true],
    ["robot", true],
    ["rocket", false],
    [null, false],
    [7, false],
  ])("isInlineIconId(%j) is %s", (value, expected) => {
    expect(isInlineIconId(value)).toBe(expected);
  });

  it.each([
    ["new text, not edited", "b", "a", false, true],
    ["same text", "a", "a", false, false],
    ["new text after typing", "b", "a", true, false],
  ])("%s", (_name, next, last, edited, adopt) => {
    expect(shouldAdoptClipboardText(next, last, edited)).toBe(adopt);
  });

  const screen = { availWidth: 1920, availHeight: 1080 };
  it.each<[number, number, number | undefined, { x: number; y: number }]>([
    [100, 200, 1, { x: 100, y: 200 }],
    [-5, 5000, 1, { x: 0, y: 1028 }],
    [5000, 5000, 2, { x: 3736, y: 2056 }],
    [5000, 5000, 0, { x: 1868, y: 1028 }],
    [5000, 5000, undefined, { x: 1868, y: 1028 }],
    [10.6, 3, 1.5, { x: 11, y: 3 }],
  ])("clampIconPoint(%d, %d) at ratio %s", (x, y, ratio, expected) => {
    expect(clampIconPoint(x, y, screen, ratio)).toEqual(expected);
  });

  it("keeps the icon where it fits even on a screen smaller than the icon", () => {
    expect(clampIconPoint(30, 30, { availWidth: 40, availHeight: 40 }, 1)).toEqual({ x: 0, y: 0 });
  });

  const box = { left: 0, top: 0, width: 52, height: 52 };
  it.each([
    [false, 26, 26, true],
    [false, 26 + 16, 26, true],
    [false, 26 + 12, 26 + 12, false],
    [false, 1, 1, false],
    [true, 1, 1, true],
    [true, -2, 54, true],
    [true, -2.5, 20, false],
    [true, 20, 54.5, false],
  ])("hovered %s at (%d, %d): %s", (hovered, x, y, expected) => {
    expect(hoverTest(hovered, x, y, box)).toBe(expected);
  });

  const base: PaletteLayout = {
    view: "palette",
    pickerOpen: false,
    textBlank: false,
    providerMissing: false,
    sensitive: false,
    compact: true,
    expanded: false,
    display: "label",
  };
  it.each<[string, Partial<PaletteLayout>, number]>([
    ["the result view", { view: "result" }, 362],
    ["the result view with the picker still flagged", { view: "result", pickerOpen: true }, 362],
    ["the picker", { pickerOpen: true }, 427],
    ["the picker over a blank text", { pickerOpen: true, textBlank: true }, 289],
    ["the sensitive notice", { sensitive: true }, 232],
    ["the note that no provider is chosen", { providerMissing: true }, 332],
    ["the note that no provider is chosen, over the full grid setting", { providerMissing: true, compact: false }, 332],
    ["the sensitive notice without a provider", { sensitive: true, providerMissing: true }, 232],
    ["compact favourites", {}, 289],
    ["compact favourites with icons", { display: "icon" }, 289],
    ["the expanded grid with icons", { expanded: true, display: "icon" }, 324],
    ["the full grid with labels", { compact: false }, 425],
  ])("%s", (_name, layout, height) => {
    expect(paletteWindowHeight({ ...base, ...layout })).toBe(height);
  });
});
