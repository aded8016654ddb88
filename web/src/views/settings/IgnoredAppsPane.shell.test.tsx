import { act, render, screen } from "@testing-library/react";
import { mockBridge } from "../../test/mockBridge";
import { newProbe, SettingsHarness } from "./testHarness";

describe("ignored apps pane on Linux", () => {
  it("offers to browse for a program, not for an .exe", async () => {
    mockBridge.handle("get_platform", "linux");
    mockBridge.handle("plugin:autostart|is_enabled", true);
    mockBridge.handle("has_api_key", false);
    mockBridge.handle("has_managed_session", false);
    mockBridge.handle("set_global_shortcuts", "ok");
    window.localStorage.setItem("tavimore:settings", JSON.stringify({ ignoredApps: [] }));
    window.localStorage.setItem("tavimore:lastSettingsTab", "Ignored Apps");
    render(<SettingsHarness probe={newProbe()} />);
    await act(async () => {});
    expect(screen.getByRole("button", { name: "Browse for a program…" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Browse for .exe…" })).toBeNull();
  });
});
