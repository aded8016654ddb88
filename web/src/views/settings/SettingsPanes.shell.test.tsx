import { act, fireEvent, render, screen } from "@testing-library/react";
import { mockBridge } from "../../test/mockBridge";
import { newProbe, SettingsHarness } from "./testHarness";

async function openTab(tab: string, stored: Record<string, unknown> = {}) {
  mockBridge.handle("plugin:autostart|is_enabled", true);
  mockBridge.handle("has_api_key", false);
  mockBridge.handle("has_managed_session", false);
  window.localStorage.setItem("tavimore:settings", JSON.stringify(stored));
  window.localStorage.setItem("tavimore:lastSettingsTab", tab);
  const probe = newProbe();
  render(<SettingsHarness probe={probe} />);
  await act(async () => {});
  return probe;
}

describe("shortcut pane in the desktop shell", () => {
  it("shows the start-up registration, and keeps the old text when the back end refuses a new one", async () => {
    mockBridge.handle("set_global_shortcuts", (args) => {
      if (args.popup === "Ctrl+Shift+V") return Promise.reject("Shortcuts must all be different.");
      return "Shortcuts registered (panel: Alt+V, inline: Alt+Shift+V, capture: Alt+Shift+S, voice: Alt+Shift+R)";
    });
    const probe = await openTab("Shortcut");
    expect(screen.getByText(/^Shortcuts registered \(panel: Alt\+V/)).toBeTruthy();
    const panel = screen.getByLabelText("Open Bexona Tavimore Panel") as HTMLInputElement;
    await act(async () => fireEvent.keyDown(panel, { key: "v", ctrlKey: true, shiftKey: true }));
    expect(mockBridge.callsOf("set_global_shortcuts").at(-1)).toEqual({
      popup: "Ctrl+Shift+V",
      inline: "Alt+Shift+V",
      capture: "Alt+Shift+S",
      voice: "Alt+Shift+R",
    });
    expect(panel.value).toBe("Alt+V");
    expect(probe.settings.globalShortcut).toBe("Alt+V");
    expect(screen.getByText("Couldn't register Ctrl+Shift+V — Shortcuts must all be different.", { selector: "[role=status] > bdi" })).toBeTruthy();
  });

  it("clearing a global shortcut sends the empty text for its role", async () => {
    mockBridge.handle("set_global_shortcuts", "Shortcuts registered");
    const probe = await openTab("Shortcut");
    const clears = screen.getAllByRole("button", { name: "Clear shortcut (disable)" });
    await act(async () => fireEvent.click(clears[3]));
    expect(mockBridge.callsOf("set_global_shortcuts").at(-1)).toMatchObject({ voice: "" });
    expect(probe.settings.voiceShortcut).toBe("");
    expect((clears[3] as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("application picker in the desktop shell", () => {
  it("lists running apps, filters by name and adds the chosen one", async () => {
    mockBridge.handle("set_global_shortcuts", "ok");
    mockBridge.handle("list_running_apps", [
      { name: "Notes", id: "notes", path: "/usr/bin/notes" },
      { name: "Vault", id: "vault", path: null },
    ]);
    mockBridge.handle("list_installed_apps", []);
    mockBridge.handle("extract_app_icon", "");
    const probe = await openTab("Ignored Apps", { ignoredApps: [] });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "+ Add App..." })));
    fireEvent.change(screen.getByPlaceholderText("Search running apps..."), { target: { value: "zzz" } });
    expect(screen.getByText("No matches.")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Search running apps..."), { target: { value: "vau" } });
    const vault = screen.getByRole("button", { name: /Vault/ });
    expect(vault.textContent).toBe("Vaultvault");
    await act(async () => fireEvent.click(vault));
    expect(probe.settings.ignoredApps).toEqual([
      { name: "Vault", id: "vault", path: null, skipHistory: true, skipInlineIcon: true, iconBase64: null },
    ]);
    expect(document.querySelector(".appPicker")).toBeNull();
  });
});
