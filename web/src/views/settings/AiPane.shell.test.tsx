import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { mockBridge } from "../../test/mockBridge";
import { newProbe, SettingsHarness } from "./testHarness";
import type { ConfirmFn } from "./types";

function answerStartUp() {
  mockBridge.handle("set_global_shortcuts", "Shortcuts registered (panel: Alt+V)");
  mockBridge.handle("plugin:autostart|is_enabled", true);
}

async function openAi(stored: Record<string, unknown>, confirm?: ConfirmFn, account?: { email: string }) {
  window.localStorage.setItem("tavimore:settings", JSON.stringify(stored));
  window.localStorage.setItem("tavimore:lastSettingsTab", "AI");
  const probe = newProbe();
  const view = render(<SettingsHarness probe={probe} confirm={confirm} account={account} />);
  await act(async () => {});
  return { ...view, probe };
}

beforeEach(answerStartUp);

describe("AI pane in the desktop shell", () => {
  it("saves a typed key, then shows it as stored with Remove key", async () => {
    let stored = false;
    mockBridge.handle("has_api_key", () => stored);
    mockBridge.handle("set_api_key", () => {
      stored = true;
      return null;
    });
    const { probe } = await openAi({ provider: "openai" });
    expect(screen.queryByRole("button", { name: /^Mock/ })).toBeNull();
    const field = screen.getByLabelText("API key") as HTMLInputElement;
    expect(field.placeholder).toBe("sk-…");
    expect((screen.getByRole("button", { name: "Save key" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.input(field, { target: { value: "sk-typed" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save key" })));
    expect(mockBridge.callsOf("set_api_key")).toEqual([{ provider: "openai", key: "sk-typed" }]);
    expect(field.value).toBe("");
    expect(field.placeholder).toBe("Stored in OS keyring — type to replace");
    expect(screen.getByRole("button", { name: "Remove key" })).toBeTruthy();
    expect(screen.getByText("✓ Key stored in OS keyring")).toBeTruthy();
    expect(probe.status).toBe("API key saved to keyring.");
  });

  it("Save key stores the whole text the field holds at the click, not what the page had seen of it", async () => {
    mockBridge.handle("has_api_key", false);
    mockBridge.handle("set_api_key", null);
    await openAi({ provider: "openai" });
    const field = screen.getByLabelText("API key") as HTMLInputElement;
    fireEvent.input(field, { target: { value: "sk-a" } });
    // the rest of the key reached the field with no event seen yet, as when keys come faster than the page runs
    field.value = "sk-abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save key" })));
    expect(mockBridge.callsOf("set_api_key")).toEqual([{ provider: "openai", key: "sk-abcdefghijklmnopqrstuvwxyz0123456789ABCD" }]);
    expect(field.value).toBe("");
  });

  it("a refused store (the keyring prompt cancelled) says so beside the field, which keeps the typed key", async () => {
    mockBridge.handle("has_api_key", false);
    mockBridge.fail("set_api_key", "keyring set error: the keyring did not store it");
    const { probe } = await openAi({ provider: "openai" });
    const field = screen.getByLabelText("API key") as HTMLInputElement;
    fireEvent.input(field, { target: { value: "sk-typed" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save key" })));
    expect(field.value).toBe("sk-typed");
    expect(screen.getByRole("alert").textContent).toBe("The key was not saved: keyring set error: the keyring did not store it");
    expect(probe.status).toBe("Something went wrong: keyring set error: the keyring did not store it");
    expect(screen.queryByText("✓ Key stored in OS keyring")).toBeNull();
    // Saved on a second try: the line goes and the field empties.
    mockBridge.handle("set_api_key", null);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save key" })));
    expect(field.value).toBe("");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("the status under the provider is the chosen provider's, not the previous one's", async () => {
    mockBridge.handle("has_api_key", true);
    mockBridge.handle("test_ai_connection", "OpenAI connection OK.");
    mockBridge.fail("set_api_key", "keyring set error: refused");
    await openAi({ provider: "openai" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test Connection" })));
    expect(screen.getByText("OpenAI connection OK.", { selector: "[role=status]" })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Anthropic/ })));
    expect(screen.queryByText("OpenAI connection OK.", { selector: "[role=status]" })).toBeNull();
    // An answer that arrives after the switch is not shown under the new provider.
    let answer: (text: string) => void = () => {};
    mockBridge.handle("test_ai_connection", () => new Promise<string>((resolve) => (answer = resolve)));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test Connection" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^OpenAI/ })));
    await act(async () => answer("Anthropic connection OK."));
    expect(screen.queryByText("Anthropic connection OK.")).toBeNull();
    expect(mockBridge.callsOf("test_ai_connection")).toHaveLength(2);
  });

  it("declining Remove key keeps the key and the status", async () => {
    mockBridge.handle("has_api_key", true);
    const confirm = vi.fn(async () => false);
    const { probe } = await openAi({ provider: "anthropic" }, confirm);
    const before = probe.status;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Remove key" })));
    expect(confirm).toHaveBeenCalledWith({
      message: "Remove the saved API key? AI actions will stop until a new key is saved.",
      danger: true,
    });
    expect(mockBridge.callsOf("delete_api_key")).toEqual([]);
    expect(probe.status).toBe(before);
  });

  it("a failing key query counts as no key and keeps Test Connection disabled", async () => {
    mockBridge.fail("has_api_key", "keyring: locked");
    await openAi({ provider: "anthropic" });
    expect((screen.getByRole("button", { name: "Test Connection" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("Ollama without models: the auto entry says how to pull one, and the test needs no key", async () => {
    mockBridge.handle("has_api_key", false);
    mockBridge.handle("list_ollama_models", []);
    mockBridge.handle("test_ai_connection", "Ollama reachable.");
    const { probe } = await openAi({ provider: "ollama", ollamaBaseUrl: "http://127.0.0.1:9" });
    expect(mockBridge.callsOf("list_ollama_models")).toEqual([{ baseUrl: "http://127.0.0.1:9" }]);
    expect((screen.getByLabelText("Model") as HTMLSelectElement).options[0].text).toBe(
      "No models — pull one with `ollama pull llama3.2`",
    );
    expect(screen.getByText("No models installed. Run `ollama pull llama3.2`.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test Connection" })));
    expect(mockBridge.callsOf("test_ai_connection")[0].settings).toMatchObject({ provider: "ollama" });
    expect(probe.status).toBe("Ollama reachable.");
    expect(mockBridge.callsOf("list_ollama_models")).toHaveLength(2);
  });

  it("switching to Ollama fetches its models at once; a failure empties the list but not the cache", async () => {
    mockBridge.handle("has_api_key", true);
    window.localStorage.setItem("tavimore:ollama-models", '["old:latest"]');
    mockBridge.fail("list_ollama_models", "error sending request for url (http://localhost:11434/api/tags)");
    await openAi({ provider: "openai" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Ollama/ })));
    expect(mockBridge.callsOf("list_ollama_models")).toHaveLength(1);
    expect(screen.getByText("error sending request for url (http://localhost:11434/api/tags)")).toBeTruthy();
    expect((screen.getByLabelText("Model") as HTMLSelectElement).options).toHaveLength(1);
    expect(window.localStorage.getItem("tavimore:ollama-models")).toBe('["old:latest"]');
  });

  it("refreshes OpenAI models into the list and the cache; an empty answer keeps the list", async () => {
    mockBridge.handle("has_api_key", true);
    mockBridge.handle("list_openai_models", ["o3-mini", "gpt-4.1-mini"]);
    await openAi({ provider: "openai" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh models" })));
    expect(screen.getByText("Loaded 2 models.")).toBeTruthy();
    expect((screen.getByLabelText("Model") as HTMLSelectElement).options[0].text).toBe("Auto — gpt-4.1-mini (recommended)");
    expect(JSON.parse(window.localStorage.getItem("tavimore:openai-models")!).models).toEqual(["o3-mini", "gpt-4.1-mini"]);
    mockBridge.handle("list_openai_models", []);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh models" })));
    expect(screen.getByText("No chat-capable models returned.")).toBeTruthy();
    expect((screen.getByLabelText("Model") as HTMLSelectElement).options).toHaveLength(3);
  });

  it("a failed connection test shows the error in the pane and in the footer", async () => {
    mockBridge.handle("has_api_key", true);
    mockBridge.fail("test_ai_connection", "OpenAI request failed: 401");
    const { probe } = await openAi({ provider: "openai" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test Connection" })));
    expect(screen.getByText("OpenAI request failed: 401", { selector: "[role=status]" })).toBeTruthy();
    expect(probe.status).toBe("Something went wrong: OpenAI request failed: 401");
  });

  it("resets today's usage only when confirmed", async () => {
    mockBridge.handle("reset_ai_usage_today", null);
    const confirm = vi.fn(async () => true);
    const { probe } = await openAi({ provider: "managed" }, confirm);
    mockBridge.handle("has_managed_session", false);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Reset" })));
    expect(confirm).toHaveBeenCalledWith({ message: "Reset today's AI usage stats to zero?", danger: true });
    expect(mockBridge.callsOf("reset_ai_usage_today")).toHaveLength(1);
    expect(probe.status).toBe("AI usage reset.");
  });

  it("managed: fetches the account for the pane, and shows sign-in when the session is gone", async () => {
    mockBridge.handle("has_managed_session", true);
    mockBridge.handle("managed_account_status", { email: "ada@example.org" });
    const { container } = await openAi({ provider: "managed" });
    await waitFor(() => expect(screen.getByText(/Signed in as ada@example.org/)).toBeTruthy());
    expect(container.querySelector('[data-section="active"]')!.getAttribute("data-inactive")).toBeNull();
    mockBridge.fail("managed_account_status", "not signed in");
    await act(async () => window.dispatchEvent(new Event("focus")));
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
    expect(container.querySelector('[data-section="active"]')!.getAttribute("data-inactive")).toBe("true");
    expect(screen.getByText("Sign in to use Tavimore AI")).toBeTruthy();
  });

  it("without a managed deployment: the managed card says so, offers no sign-in and cannot be chosen", async () => {
    mockBridge.handle("has_managed_session", false).handle("has_api_key", false);
    window.localStorage.setItem("tavimore:settings", JSON.stringify({ provider: "managed" }));
    window.localStorage.setItem("tavimore:lastSettingsTab", "AI");
    const probe = newProbe();
    const { container } = render(<SettingsHarness probe={probe} overrides={{ signInOffered: false }} />);
    await act(async () => {});
    const card = screen.getByRole("button", { name: /Tavimore Managed AI/ });
    expect(card.textContent).toContain("Not available in this build");
    expect(screen.queryByRole("button", { name: /Sign in/ })).toBeNull();
    expect(container.querySelector('[data-section="account"]')).toBeNull();
    expect(screen.getByText("Choose a provider below")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^OpenAI/ })));
    expect(probe.settings.provider).toBe("openai");
    await act(async () => fireEvent.click(card));
    expect(probe.settings.provider).toBe("openai");
  });

  // The card drawn and announced as chosen is the provider that will answer; with nothing usable, none is.
  it.each([
    ["managed, no deployment", "managed", false, []],
    ["managed, a deployment", "managed", true, ["Tavimore Managed AI"]],
    ["openai, no deployment", "openai", false, ["OpenAI"]],
  ])("%s: only the card of a usable provider shows as chosen", async (_case, provider, signInOffered, pressed) => {
    mockBridge.handle("has_managed_session", false).handle("has_api_key", false);
    window.localStorage.setItem("tavimore:settings", JSON.stringify({ provider }));
    window.localStorage.setItem("tavimore:lastSettingsTab", "AI");
    const { container } = render(<SettingsHarness probe={newProbe()} overrides={{ signInOffered }} />);
    await act(async () => {});
    const cards = [...container.querySelectorAll('[data-section="providers"] .providerCard')];
    const named = (list: Element[]) => list.map((card) => card.querySelector("strong")?.textContent);
    expect(named(cards.filter((card) => card.getAttribute("aria-pressed") === "true"))).toEqual(pressed);
    expect(named(cards.filter((card) => card.classList.contains("selected")))).toEqual(pressed);
  });

  it("follows the main window's account as it comes and goes", async () => {
    mockBridge.handle("has_managed_session", false);
    const probe = newProbe();
    window.localStorage.setItem("tavimore:lastSettingsTab", "AI");
    const view = render(<SettingsHarness probe={probe} />);
    await act(async () => {});
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
    view.rerender(<SettingsHarness probe={probe} account={{ email: "" }} />);
    expect(screen.getByText(/Signed in as you/)).toBeTruthy();
    view.rerender(<SettingsHarness probe={probe} account={undefined} />);
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
  });
});

describe("stored-key flag across a provider switch", () => {
  it("drops a late answer about the provider chosen before", async () => {
    answerStartUp();
    mockBridge.handle("list_ollama_models", []);
    const answers: Record<string, (value: boolean) => void> = {};
    mockBridge.handle("has_api_key", (args) => new Promise<boolean>((resolve) => (answers[String(args.provider)] = resolve)));
    await openAi({ provider: "openai" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Anthropic/ })));
    await act(async () => answers.anthropic(false));
    await act(async () => answers.openai(true));
    expect((screen.getByRole("button", { name: "Test Connection" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Remove key" })).toBeNull();
  });
});
