import { comboFromKeyEvent, displayCombo, type KeyPress } from "./shortcutCombo";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("comboFromKeyEvent", () => {
  it.each<[KeyPress, string | undefined]>([
    [press("K", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+K"],
    [press(" ", { ctrlKey: true, altKey: true }), "Ctrl+Alt+Space"],
    [press("F5", { ctrlKey: true }), "Ctrl+F5"],
    [press("k", { metaKey: true }), "Meta+K"],
    [press("ArrowUp", { ctrlKey: true, metaKey: true, altKey: true, shiftKey: true }), "Ctrl+Meta+Alt+Shift+ArrowUp"],
    [press("Backspace", { ctrlKey: true }), "Ctrl+Backspace"],
    [press("é", { ctrlKey: true }), "Ctrl+É"],
    [press("Tab"), "Tab"],
    [press("1", { ctrlKey: true }), "Ctrl+1"],
    [press("Control", { ctrlKey: true }), undefined],
    [press("Shift", { shiftKey: true }), undefined],
    [press("Meta", { metaKey: true }), undefined],
    [press("OS"), undefined],
    [press("Hyper"), undefined],
    [press("Super"), undefined],
    [press("Alt", { altKey: true }), undefined],
  ])("%j gives %j", (event, expected) => {
    expect(comboFromKeyEvent(event)).toBe(expected);
  });
});

describe("displayCombo", () => {
  it.each<[string, boolean, string]>([
    ["Alt+Shift+V", false, "Alt+Shift+V"],
    ["Ctrl+Meta+K", false, "Ctrl+Meta+K"],
    ["Alt+Shift+V", true, "Option+Shift+V"],
    ["Ctrl+Meta+Alt+K", true, "Ctrl+Cmd+Option+K"],
    ["", true, ""],
    ["", false, ""],
  ])("%j (macOS %s) shows %j", (text, macOS, shown) => {
    expect(displayCombo(text, macOS)).toBe(shown);
  });
});
