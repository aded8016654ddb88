import { actionForCombo, digitActionIndex, isTypingTarget, movedHighlight, pressedByEnter } from "./keyRules";
import { providerChosen, supportsVoice } from "../../shared/providers";
import { needsProviderSetup, providerBannerKey, resultTone, resultWordCount } from "./panelRules";
import { placeTourCard, spotlightRect, tourSteps } from "./tourSteps";
import { translateMenuPlacement } from "./translateMenuPlacement";

describe("provider readiness", () => {
  it.each([
    ["openai", false, [], true],
    ["openai", true, [], false],
    ["anthropic", false, ["x"], true],
    ["ollama", true, [], true],
    ["ollama", false, ["llama3.2:latest"], false],
    ["managed", false, [], false],
    ["mock", false, [], false],
  ] as const)("%s, key %s, models %j: setup %s", (provider, key, models, expected) => {
    expect(needsProviderSetup(provider, key, models)).toBe(expected);
  });

  it.each([
    ["openai", "panel.openaiKeyMissing"],
    ["anthropic", "panel.anthropicKeyMissing"],
    ["ollama", "panel.ollamaNotReady"],
    ["gemini", "panel.providerComingSoon"],
  ])("banner of %s", (provider, key) => expect(providerBannerKey(provider)).toBe(key));

  it.each([
    ["openai", true, true],
    ["openai", false, true],
    ["managed", true, true],
    ["managed", undefined, true],
    ["managed", false, false],
    ["anthropic", true, false],
    ["mock", true, false],
  ] as const)("voice with %s, managed deployment %s: %s", (provider, deployed, expected) =>
    expect(supportsVoice(provider, deployed)).toBe(expected),
  );

  it.each([
    ["managed", false, false],
    ["managed", true, true],
    ["managed", undefined, true],
    ["openai", false, true],
    ["ollama", false, true],
  ] as const)("%s with managed deployment %s is a chosen provider: %s", (provider, deployed, expected) => {
    expect(providerChosen(provider, deployed)).toBe(expected);
    expect(needsProviderSetup(provider, true, ["m"], expected)).toBe(!expected);
    if (!expected) expect(providerBannerKey(provider, expected)).toBe("panel.chooseProvider");
  });
});

describe("result", () => {
  it.each([
    ["", 0],
    ["   ", 0],
    ["Error:\nboom went it", 0],
    ["one", 1],
    ["  three  little\nwords ", 3],
  ])("%j counts %i words", (text, count) => expect(resultWordCount(text)).toBe(count));

  it.each([
    ["x", true, "warn"],
    ["Error:\nx", false, "broken"],
    ["fine", false, "ok"],
    ["", false, "idle"],
  ] as const)("%j working %s is %s", (text, working, tone) => expect(resultTone(text, working)).toBe(tone));
});

describe("keys", () => {
  it.each([
    ["1", 0],
    ["9", 8],
    ["0", 9],
    ["a", undefined],
    ["F1", undefined],
  ])("digit %s", (key, index) => expect(digitActionIndex(key)).toBe(index));

  it.each([
    ["ArrowDown", -1, 3, 0],
    ["ArrowDown", 1, 3, 2],
    ["ArrowDown", 2, 3, 2],
    ["ArrowUp", -1, 3, 0],
    ["ArrowUp", 2, 3, 1],
    ["ArrowUp", 0, 3, 0],
    ["ArrowDown", -1, 0, undefined],
    ["Home", 1, 3, undefined],
  ])("%s from %i over %i cards", (key, from, count, to) => expect(movedHighlight(key, from, count)).toBe(to));

  it("matches the first action of the map with the same accelerator", () => {
    const shortcuts = { fix_grammar: "Ctrl+1", translate: "Ctrl+4", expand: "Ctrl+4" };
    expect(actionForCombo("Ctrl+4", shortcuts)).toBe("translate");
    expect(actionForCombo("Ctrl+5", shortcuts)).toBeUndefined();
    expect(actionForCombo(undefined, shortcuts)).toBeUndefined();
  });

  it("leaves typing targets alone", () => {
    const recorder = document.createElement("div");
    recorder.className = "shortcutInput";
    expect([document.createElement("input"), document.createElement("textarea"), recorder].map(isTypingTarget)).toEqual([true, true, true]);
    expect(isTypingTarget(document.createElement("button"))).toBe(false);
    expect(isTypingTarget(null)).toBe(false);
  });

  it("leaves Enter to a focused button or link, not to the page or a plain element", () => {
    const element = (html: string) => {
      const holder = document.createElement("div");
      holder.innerHTML = html;
      return holder.firstElementChild;
    };
    const cases: [string, boolean][] = [
      ["<button>×</button>", true],
      ['<a href="#x">link</a>', true],
      ['<div role="switch"></div>', true],
      ['<button role="tab"></button>', true],
      ["<a>no address</a>", false],
      ["<section tabindex='-1'></section>", false],
      ["<div></div>", false],
    ];
    for (const [html, expected] of cases) expect(pressedByEnter(element(html)), html).toBe(expected);
    expect(pressedByEnter(document.body)).toBe(false);
    expect(pressedByEnter(null)).toBe(false);
  });
});

describe("translate menu placement", () => {
  const viewport = { width: 800, height: 600 };
  it("opens upwards when the panel has more room above the chip", () => {
    const placed = translateMenuPlacement({ top: 500, bottom: 530, left: 100 }, viewport, { top: 0, bottom: 560 }, 200);
    expect(placed).toEqual({ upwards: true, maxHeight: 280, left: 0 });
  });

  it("opens downwards on a tie and never below 80 px", () => {
    const placed = translateMenuPlacement({ top: 50, bottom: 80, left: 100 }, viewport, { top: 46, bottom: 88 }, 200);
    expect(placed.upwards).toBe(false);
    expect(placed.maxHeight).toBe(80);
  });

  it("keeps the menu 8 px inside the viewport's right edge", () => {
    const placed = translateMenuPlacement({ top: 50, bottom: 80, left: 700 }, viewport, { top: 0, bottom: 600 }, 200);
    expect(placed.left).toBe(800 - 200 - 8 - 700);
  });
});

describe("welcome tour layout", () => {
  it("has seven steps, six once signed in or when sign-in is not offered", () => {
    expect(tourSteps(false, true).map((s) => s.id)).toEqual(["welcome", "shortcut", "history", "actions", "inline", "settings", "signin"]);
    expect(tourSteps(true, true).at(-1)?.id).toBe("settings");
    expect(tourSteps(false, false).map((s) => s.id)).toEqual(["welcome", "shortcut", "history", "actions", "inline", "settings"]);
  });

  const card = { width: 200, height: 100 };
  const viewport = { width: 600, height: 400 };
  const anchor = { top: 100, left: 200, width: 100, height: 40 };
  it.each([
    ["center", anchor, { left: 200, top: 150 }],
    ["bottom", undefined, { left: 200, top: 150 }],
    ["bottom", anchor, { left: 150, top: 152 }],
    ["top", anchor, { left: 150, top: 12 }],
    ["left", anchor, { left: 12, top: 70 }],
    ["right", anchor, { left: 312, top: 70 }],
    ["bottom", { top: 360, left: 10, width: 50, height: 30 }, { left: 12, top: 288 }],
  ] as const)("%s", (placement, rect, expected) => {
    expect(placeTourCard(placement, rect, card, viewport)).toEqual(expected);
  });

  it("grows the spotlight by 6 px on every side", () => {
    expect(spotlightRect(anchor)).toEqual({ top: 94, left: 194, width: 112, height: 52 });
  });
});
