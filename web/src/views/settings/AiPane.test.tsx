import { act, fireEvent, render, screen } from "@testing-library/react";
import { typedSettingDrawPauseMs } from "../../settings/useSettingsStore";
import { newProbe, SettingsHarness } from "./testHarness";

function openAi(stored: Record<string, unknown> = {}, usage?: { requests: number; inputTokens: number; outputTokens: number }) {
  window.localStorage.setItem("tavimore:settings", JSON.stringify(stored));
  window.localStorage.setItem("tavimore:lastSettingsTab", "AI");
  const probe = newProbe();
  const view = render(<SettingsHarness probe={probe} usage={usage} />);
  return { ...view, probe };
}

const n = (value: number) => new Intl.NumberFormat().format(value);

describe("AI pane in a plain browser", () => {
  it("shows the mock card, the placeholder account and Tavimore AI as active", () => {
    const { container } = openAi();
    expect(screen.getByRole("button", { name: /^Mock/ })).toBeTruthy();
    expect(container.querySelector('[data-section="active"]')!.textContent).toContain("Tavimore AI");
    expect(screen.getByText(/Signed in as you@example.com/)).toBeTruthy();
    expect(screen.getByRole("button", { name: /Tavimore Managed AI · Active/ }).getAttribute("aria-pressed")).toBe("true");
    expect(container.querySelector('[data-section="provider"]')).toBeNull();
  });

  describe("the token cap typed key by key", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());
    const stored = () => JSON.parse(window.localStorage.getItem("tavimore:settings")!);

    it.each([
      ["12,5a00", 12500, "Heads-up at 80% used. Block when reached. Set to 0 for no cap."],
      ["", 0, "No cap — AI actions never blocked. Set a positive value to enable."],
      ["10,000,001", 100000, "Heads-up at 80% used. Block when reached. Set to 0 for no cap."],
    ])("typing %j into the token cap stores and draws %d at the pause", (typed, cap, hint) => {
      const { probe } = openAi({ provider: "openai", dailyTokenCap: 100000 });
      fireEvent.input(screen.getByLabelText("Daily token cap"), { target: { value: typed } });
      expect(stored().dailyTokenCap).toBe(100000);
      act(() => void vi.advanceTimersByTime(typedSettingDrawPauseMs));
      expect(stored().dailyTokenCap).toBe(cap);
      expect(probe.settings.dailyTokenCap).toBe(cap);
      expect((screen.getByLabelText("Daily token cap") as HTMLInputElement).value).toBe(n(cap));
      expect(screen.getByText(hint)).toBeTruthy();
    });

    it("stores and draws the token cap only when the field is left or typing pauses", () => {
      const { probe } = openAi({ provider: "openai" });
      const field = screen.getByLabelText("Daily token cap") as HTMLInputElement;
      field.focus();
      for (const text of ["1", "10", "100,0", "100,00", "100,000", "100,0005"]) {
        fireEvent.input(field, { target: { value: text } });
        act(() => void vi.advanceTimersByTime(typedSettingDrawPauseMs / 2));
      }
      // the page still stores and draws the cap it started with
      expect(stored().dailyTokenCap).toBe(100000);
      expect(probe.settings.dailyTokenCap).toBe(100000);
      expect(field.value).toBe("100,0005");
      // a key that would pass the largest cap is refused: the text before it stays
      fireEvent.input(field, { target: { value: "100,00059" } });
      expect(field.value).toBe("100,0005");
      fireEvent.blur(field);
      expect(stored().dailyTokenCap).toBe(1000005);
      expect(probe.settings.dailyTokenCap).toBe(1000005);
      expect(field.value).toBe(n(1000005));
      expect(screen.getByText("Heads-up at 80% used. Block when reached. Set to 0 for no cap.")).toBeTruthy();
    });

    it("a token cap typed just before the page ends is stored as it ends", () => {
      openAi({ provider: "openai" });
      const field = screen.getByLabelText("Daily token cap") as HTMLInputElement;
      field.focus();
      fireEvent.input(field, { target: { value: "2500" } });
      expect(stored().dailyTokenCap).toBe(100000);
      window.dispatchEvent(new Event("beforeunload"));
      expect(stored().dailyTokenCap).toBe(2500);
    });

    it("a change made while a typed setting waits to be drawn keeps both", () => {
      const { probe } = openAi({ provider: "openai" });
      fireEvent.input(screen.getByLabelText("Daily token cap"), { target: { value: "2500" } });
      fireEvent.change(screen.getByLabelText("Model"), { target: { value: "gpt-4o-mini" } });
      expect(probe.settings).toMatchObject({ dailyTokenCap: 2500, model: "gpt-4o-mini" });
      act(() => void vi.advanceTimersByTime(typedSettingDrawPauseMs));
      expect(probe.settings).toMatchObject({ dailyTokenCap: 2500, model: "gpt-4o-mini" });
      expect(stored()).toMatchObject({ dailyTokenCap: 2500, model: "gpt-4o-mini" });
    });
  });

  it("offers Anthropic's auto entry and three models", () => {
    openAi({ provider: "anthropic" });
    const options = [...(screen.getByLabelText("Model") as HTMLSelectElement).options].map((o) => [o.value, o.text]);
    expect(options).toEqual([
      ["auto", "Auto — claude-sonnet-4-6 (recommended)"],
      ["claude-sonnet-4-6", "claude-sonnet-4-6"],
      ["claude-opus-4-8", "claude-opus-4-8"],
      ["claude-haiku-4-5-20251001", "claude-haiku-4-5-20251001"],
    ]);
  });

  it("a provider card resets the model to auto; the strip names the key provider", () => {
    const { probe, container } = openAi({ provider: "anthropic", model: "claude-opus-4-8" });
    fireEvent.click(screen.getByRole("button", { name: /^OpenAI/ }));
    expect(probe.settings).toMatchObject({ provider: "openai", model: "auto" });
    expect(container.querySelector('[data-section="active"]')!.textContent).toContain("OpenAI · your key");
    expect((screen.getByRole("button", { name: "Test Connection" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("Ollama loads the sample models outside the app, and the connection test says where it runs", () => {
    const { probe } = openAi({ provider: "ollama" });
    expect(screen.getByText("Loaded 2 models (mock).")).toBeTruthy();
    expect(JSON.parse(window.localStorage.getItem("tavimore:ollama-models")!)).toEqual(["llama3.2:latest", "qwen2.5:latest"]);
    fireEvent.click(screen.getByRole("button", { name: "Test Connection" }));
    expect(probe.status).toBe("Connection testing is available in the installed app.");
    expect(screen.queryByLabelText("API key")).toBeNull();
  });

  it("saving a key or refreshing OpenAI models points to the installed app", async () => {
    const { probe } = openAi({ provider: "openai" });
    fireEvent.input(screen.getByLabelText("API key"), { target: { value: "sk-abc" } });
    fireEvent.click(screen.getByRole("button", { name: "Save key" }));
    await screen.findByText("API key storage runs in the installed app.", { selector: "[data-testid=footer]" });
    expect((screen.getByLabelText("API key") as HTMLInputElement).value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Refresh models" }));
    expect(screen.getByText("Model list refresh runs in the installed app.")).toBeTruthy();
    expect(probe.status).toBe("API key storage runs in the installed app.");
  });

  it("shows today's usage, and resets it at once without asking", () => {
    const confirm = vi.fn();
    window.localStorage.setItem("tavimore:lastSettingsTab", "AI");
    const probe = newProbe();
    render(<SettingsHarness probe={probe} confirm={confirm} usage={{ requests: 3, inputTokens: 1200, outputTokens: 34 }} />);
    const usage = document.querySelector('[data-section="usage"]')!;
    expect([...usage.querySelectorAll(".figure")].map((e) => e.textContent)).toEqual(["3", n(1200), "34", n(1234)]);
    fireEvent.click(screen.getByRole("button", { name: "Reset" }));
    expect(confirm).not.toHaveBeenCalled();
    expect([...usage.querySelectorAll(".figure")].map((e) => e.textContent)).toEqual(["0", "0", "0", "0"]);
    expect(probe.status).toBe("AI usage reset.");
  });
});
