import { initialSettingsTab, storeLastSettingsTab, tabForKey, type SettingsTab } from "./tabs";

describe("settings tabs", () => {
  it.each<[string | null, SettingsTab]>([
    ["Shortcut", "Shortcut"],
    ["Ignored Apps", "Ignored Apps"],
    ["About", "About"],
    [null, "General"],
    ["", "General"],
    ["shortcut", "General"],
    ["Advanced", "General"],
  ])("stored %j starts on %s", (stored, expected) => {
    if (stored !== null) window.localStorage.setItem("tavimore:lastSettingsTab", stored);
    expect(initialSettingsTab()).toBe(expected);
  });

  it("stores the tab id as plain text", () => {
    storeLastSettingsTab("Ignored Apps");
    expect(window.localStorage.getItem("tavimore:lastSettingsTab")).toBe("Ignored Apps");
  });

  it.each<[SettingsTab, string, SettingsTab | undefined]>([
    ["AI", "ArrowDown", "Actions"],
    ["About", "ArrowDown", "AI"],
    ["AI", "ArrowUp", "About"],
    ["History", "ArrowUp", "Shortcut"],
    ["History", "Home", "AI"],
    ["General", "End", "About"],
    ["General", "ArrowRight", undefined],
    ["General", "Enter", undefined],
  ])("from %s, %s goes to %s", (from, key, to) => {
    expect(tabForKey(from, key)).toBe(to);
  });
});
