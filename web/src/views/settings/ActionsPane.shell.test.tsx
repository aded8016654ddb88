import { act, fireEvent, render, screen } from "@testing-library/react";
import { mockBridge } from "../../test/mockBridge";
import { newProbe, SettingsHarness } from "./testHarness";

async function openActions() {
  mockBridge.handle("set_global_shortcuts", "Shortcuts registered (panel: Alt+V)");
  mockBridge.handle("plugin:autostart|is_enabled", true);
  mockBridge.handle("has_api_key", false);
  window.localStorage.setItem("tavimore:settings", JSON.stringify({ provider: "mock" }));
  window.localStorage.setItem("tavimore:lastSettingsTab", "Actions");
  const probe = newProbe();
  render(<SettingsHarness probe={probe} />);
  await act(async () => {});
  return probe;
}

const status = () => document.querySelector(".actionEditor [role=status]")?.textContent;

describe("Suggest with AI in the desktop shell", () => {
  it("asks the back end with the whole settings and the shown label and hint", async () => {
    mockBridge.handle("generate_action_instructions", "Drafted.");
    const probe = await openActions();
    fireEvent.click(screen.getByRole("button", { name: "Translate" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Suggest with AI" })));
    const [args] = mockBridge.callsOf("generate_action_instructions");
    expect(args).toMatchObject({ actionName: "Translate", actionHint: "Use the configured target language" });
    expect(args.settings).toMatchObject({ provider: "mock", model: "auto" });
    expect(probe.settings.actions.translate.instructions).toBe("Drafted.");
    expect(status()).toBe("Instructions updated.");
  });

  it("shows the back end's failure unchanged and stores nothing", async () => {
    mockBridge.fail("generate_action_instructions", "OpenAI is not configured. Add an API key in Settings → AI.");
    const probe = await openActions();
    const before = probe.settings.actions.fix_grammar.instructions;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Suggest with AI" })));
    expect(status()).toBe("OpenAI is not configured. Add an API key in Settings → AI.");
    expect(probe.status).toBe("Something went wrong: OpenAI is not configured. Add an API key in Settings → AI.");
    expect(probe.settings.actions.fix_grammar.instructions).toBe(before);
  });
});
