import { diagnosticsText, supportMailLink } from "./diagnostics";
import { placeLanguageMenu } from "./menuPlacement";

describe("diagnostics and the support link", () => {
  it("writes three lines", () => {
    expect(diagnosticsText("0.9.19", "abc1234", "Windows")).toBe("Bexona Tavimore v0.9.19\nCommit abc1234\nPlatform Windows");
  });

  it("encodes subject and body", () => {
    const link = supportMailLink("support@bexona.studio", "0.9.19", "Linux");
    const url = new URL(link);
    expect(url.protocol).toBe("mailto:");
    expect(url.pathname).toBe("support@bexona.studio");
    expect(link).toContain("?subject=Tavimore%20v0.9.19%20%E2%80%94%20support&body=");
    const body = decodeURIComponent(link.split("&body=")[1]);
    expect(decodeURIComponent(link.split("?subject=")[1].split("&")[0])).toBe("Tavimore v0.9.19 — support");
    expect(body).toBe("\n\n---\nApp: Tavimore v0.9.19\nPlatform: Linux");
  });
});

describe("placeLanguageMenu", () => {
  const button = (top: number, left: number) => ({ top, bottom: top + 30, left, right: left + 30 });
  it.each([
    ["near the top opens downwards", button(10, 700), 800, 600, 200, { upwards: false, maxHeight: 280, top: 44, left: 530 }],
    ["near the bottom opens upwards", button(560, 700), 800, 600, 200, { upwards: true, maxHeight: 280, bottom: 44, left: 530 }],
    ["a short window keeps at least 120", button(120, 700), 800, 170, 200, { upwards: true, maxHeight: 120, bottom: 54, left: 530 }],
    ["equal room opens downwards", button(285, 700), 800, 600, 200, { upwards: false, maxHeight: 273, top: 319, left: 530 }],
    ["clamped to the left margin", button(10, 20), 800, 600, 200, { upwards: false, maxHeight: 280, top: 44, left: 8 }],
    ["clamped to the right margin and rounded", button(10, 780.4), 800, 600, 200.2, { upwards: false, maxHeight: 280, top: 44, left: 592 }],
  ])("%s", (_name, rect, width, height, menuWidth, expected) => {
    expect(placeLanguageMenu(rect, width, height, menuWidth)).toEqual(expected);
  });

  it.each([
    ["hangs from the button's left edge", button(10, 100), 800, 200, 100],
    ["clamped to the right margin", button(10, 700), 800, 200, 592],
  ])("right to left, %s", (_name, rect, width, menuWidth, left) => {
    expect(placeLanguageMenu(rect, width, 600, menuWidth, true).left).toBe(left);
  });
});
