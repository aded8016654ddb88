import { fireEvent, render, screen, within } from "@testing-library/react";
import { minTextLengthFromInput } from "./GeneralPane";
import { newProbe, SettingsHarness } from "./testHarness";

function openTab(tab: string, stored: Record<string, unknown> = {}) {
  window.localStorage.setItem("tavimore:settings", JSON.stringify(stored));
  window.localStorage.setItem("tavimore:lastSettingsTab", tab);
  const probe = newProbe();
  const view = render(<SettingsHarness probe={probe} />);
  return { ...view, probe };
}

describe("minTextLengthFromInput", () => {
  it.each([
    ["0", 1],
    ["", 1],
    ["abc", 1],
    ["900", 500],
    ["-4", 1],
    ["42", 42],
    ["500", 500],
  ])("%j stores %d", (typed, stored) => {
    expect(minTextLengthFromInput(typed)).toBe(stored);
  });
});

describe("general pane", () => {
  it("lists 21 languages by English name with native names, and switches through the main window", () => {
    const { probe } = openTab("General");
    const select = screen.getByLabelText("Language") as HTMLSelectElement;
    expect(select.options).toHaveLength(21);
    expect(select.options[0].text).toBe("Arabic · العربية");
    fireEvent.change(select, { target: { value: "de" } });
    expect(probe.settings.language).toBe("de");
  });

  it("picks the colour theme, the appearance and the inline icon from radio groups", () => {
    const { probe } = openTab("General");
    const swatches = screen.getByRole("radiogroup", { name: "Color theme" });
    expect(within(swatches).getAllByRole("radio").map((r) => r.getAttribute("aria-label"))).toEqual([
      "Ember",
      "Slate",
      "Forest",
      "Sunset",
      "Midnight",
      "Mono Ink",
    ]);
    fireEvent.click(within(swatches).getByRole("radio", { name: "Forest" }));
    expect(probe.settings.colorTheme).toBe("forest");
    expect(within(swatches).getByRole("radio", { name: "Forest" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("radio", { name: "Dark" }));
    expect(probe.settings.theme).toBe("dark");
    const icons = screen.getByRole("radiogroup", { name: "Inline action icon" });
    expect(within(icons).getAllByRole("radio")).toHaveLength(6);
    fireEvent.click(within(icons).getByRole("radio", { name: "Robot" }));
    expect(probe.settings.inlineActionIcon).toBe("robot");
  });

  it("names the stored inline shortcut and toggles through the controller", () => {
    const { probe } = openTab("General", { inlineShortcut: "Ctrl+Shift+Q" });
    const row = screen.getByRole("button", { name: "Enable inline mode via shortcut (Ctrl+Shift+Q)" });
    expect(row.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(row);
    expect(probe.settings.inlineShortcutEnabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Automatically check for updates" }));
    expect(probe.status).toBe("Automatically check for updates disabled.");
  });

  it.each([
    ["0", 1],
    ["", 1],
    ["900", 500],
  ])("the minimum length field stores %j as %d", (typed, stored) => {
    const { probe } = openTab("General");
    fireEvent.change(screen.getByLabelText("Minimum text length"), { target: { value: typed } });
    expect(probe.settings.minCopiedTextLength).toBe(stored);
  });

  it("puts a custom translate target first, marked custom", () => {
    openTab("General", { translateTo: "Klingon" });
    const options = [...(screen.getByLabelText("Default translate to language") as HTMLSelectElement).options];
    expect(options).toHaveLength(22);
    expect([options[0].value, options[0].text]).toEqual(["Klingon", "Klingon (custom)"]);
    expect(options[1].text).toBe("Arabic");
  });

  it("shows notes as help buttons whose name is the note", () => {
    openTab("General");
    const help = screen.getByRole("button", { name: "Checks on launch and once a day." });
    expect(help.getAttribute("data-tip")).toBe("Checks on launch and once a day.");
  });
});

describe("history pane", () => {
  it("auto-clear switches history off, greys the field set and shows one minute; keep turns it back", () => {
    const { probe, container } = openTab("History");
    const fieldset = container.querySelector("fieldset")!;
    expect(fieldset.disabled).toBe(false);
    fireEvent.click(screen.getByRole("radio", { name: "Auto-clear clipboard after" }));
    expect(probe.settings).toMatchObject({ clipboardClearSeconds: 60, historyEnabled: false });
    expect(fieldset.disabled).toBe(true);
    const duration = screen.getByRole("combobox", { name: "Clipboard mode" }) as HTMLSelectElement;
    expect(duration.disabled).toBe(false);
    expect(duration.selectedOptions[0].text).toBe("1 minute");
    fireEvent.change(duration, { target: { value: "300" } });
    expect(probe.settings.clipboardClearSeconds).toBe(300);
    fireEvent.click(screen.getByRole("radio", { name: "Keep clipboard history" }));
    expect(probe.settings).toMatchObject({ clipboardClearSeconds: 0, historyEnabled: true });
    expect(duration.disabled).toBe(true);
    expect(duration.value).toBe("60");
  });

  it("offers the four timestamp formats and the fixed clip size", () => {
    const { probe } = openTab("History");
    const select = screen.getByLabelText("History timestamp format") as HTMLSelectElement;
    expect([...select.options].map((o) => o.value)).toEqual(["relative", "short", "24h", "long"]);
    fireEvent.change(select, { target: { value: "24h" } });
    expect(probe.settings.historyTimestampFormat).toBe("24h");
    expect(screen.getByText("100 KB")).toBeTruthy();
    expect(screen.getByText("Security Note: Your data stays yours")).toBeTruthy();
  });
});

describe("ignored apps pane", () => {
  it("shows no header for an empty list", () => {
    const { container } = openTab("Ignored Apps", { ignoredApps: [] });
    expect(container.querySelectorAll(".ignoredRow")).toHaveLength(0);
  });

  it("shows the id under an entry without a path, the package symbol without an icon, and edits flags", () => {
    const { probe, container } = openTab("Ignored Apps", {
      ignoredApps: [
        { name: "KeePass", id: "keepass", path: null, skipHistory: true, skipInlineIcon: true, iconBase64: null },
        { name: "MyApp", id: "myapp", path: "C:\\Tools\\MyApp.exe", skipHistory: true, skipInlineIcon: false, iconBase64: "iVBORw0KGgo=" },
      ],
    });
    const rows = container.querySelectorAll(".ignoredRow");
    expect(rows).toHaveLength(3);
    expect(rows[1].textContent).toContain("keepass");
    expect(rows[1].querySelector("img")).toBeNull();
    expect(rows[2].textContent).toContain("C:\\Tools\\MyApp.exe");
    expect(rows[2].querySelector("img")!.getAttribute("src")).toBe("data:image/png;base64,iVBORw0KGgo=");
    // each check box names its application: a screen reader moving through them knows which row it is on
    expect(screen.getAllByRole("checkbox").map((box) => box.getAttribute("aria-label"))).toEqual([
      "Skip clipboard history for KeePass",
      "Skip inline floating icon for KeePass",
      "Skip clipboard history for MyApp",
      "Skip inline floating icon for MyApp",
    ]);
    fireEvent.click(screen.getByRole("checkbox", { name: "Skip inline floating icon for MyApp" }));
    expect(probe.settings.ignoredApps[1].skipInlineIcon).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Remove KeePass" }));
    expect(probe.settings.ignoredApps.map((a) => a.id)).toEqual(["myapp"]);
  });

  it("opens the picker on Running, focused on the search, and closes on a click beside the card", async () => {
    const { container } = openTab("Ignored Apps");
    fireEvent.click(screen.getByRole("button", { name: "+ Add App..." }));
    const search = await screen.findByPlaceholderText("Search running apps...");
    expect(document.activeElement).toBe(search);
    expect(screen.getByText("Finding running apps…")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Installed" }));
    expect(screen.getByPlaceholderText("Search installed apps...")).toBeTruthy();
    fireEvent.mouseDown(container.querySelector(".appPickerCard")!);
    expect(container.querySelector(".appPicker")).not.toBeNull();
    fireEvent.mouseDown(container.querySelector(".appPicker")!);
    expect(container.querySelector(".appPicker")).toBeNull();
  });
});
