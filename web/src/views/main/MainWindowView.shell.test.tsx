import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { translations } from "../../i18n/i18n";
import { defaultSettings } from "../../settings/settings";
import { storageKeys } from "../../settings/storage";
import { mockBridge } from "../../test/mockBridge";
import { MainWindowView } from "./MainWindowView";

const textEntry = { id: 7, text: "stored clip text", createdAt: "", sensitive: false, source: "user", kind: "text" };
const imageEntry = { id: 9, text: "Screenshot 640×480", createdAt: "", sensitive: false, source: "user", kind: "image", thumb: "", width: 640, height: 480 };

function answerStartUp(history: unknown[] = []) {
  mockBridge
    .handle("read_clipboard_snapshot", { text: "", sourceApp: null })
    .handle("list_history", history)
    .handle("get_ai_usage", { requests: 0, inputTokens: 0, outputTokens: 0 })
    .handle("clipboard_has_image_format", false)
    .handle("has_managed_session", false)
    .handle("has_managed_deployment", true)
    .handle("has_api_key", false)
    .handle("set_panel_open", null)
    .handle("set_global_shortcuts", "ok")
    .handle("update_watcher_config", null)
    .handle("set_inline_shortcut_enabled", null)
    .handle("set_clipboard_clear_secs", null);
}

async function renderMain(patch: Record<string, unknown> = {}, { tour = false } = {}) {
  window.localStorage.setItem(storageKeys.settings, JSON.stringify({ ...defaultSettings, provider: "mock", ...patch }));
  if (!tour) window.localStorage.setItem(storageKeys.welcomeTour, JSON.stringify({ completed: true, dismissed: false }));
  render(
    <I18nextProvider i18n={translations()}>
      <MainWindowView />
    </I18nextProvider>,
  );
  await act(async () => {});
}

let hidden = false;
Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
/** The window put away or shown again, as the page sees it. */
function setHidden(value: boolean) {
  hidden = value;
  document.dispatchEvent(new Event("visibilitychange"));
}
afterEach(() => {
  hidden = false;
});

const statusText = () => document.querySelector(".footerStatus")?.textContent;
const typeInput = (text: string) => fireEvent.input(screen.getByPlaceholderText("Clipboard text"), { target: { value: text } });

beforeEach(() => answerStartUp());

describe("main window start-up in the desktop shell", () => {
  it.each([
    [true, 1],
    [false, 0],
  ])("voice pill auto-show %s opens the pill %i times without a click", async (autoShow, calls) => {
    mockBridge.handle("open_voice_pill", null);
    await renderMain({ voicePillAutoShow: autoShow });
    expect(mockBridge.callsOf("open_voice_pill")).toHaveLength(calls);
  });

  it("asks again whether a key is stored once an old key has moved to the credential store", async () => {
    await renderMain({ provider: "openai" });
    const withoutOldKey = mockBridge.callsOf("has_api_key").length;
    cleanup();
    mockBridge.reset();
    answerStartUp();
    mockBridge.handle("set_api_key", null);
    await renderMain({ provider: "openai", apiKey: "sk-old" });
    expect(mockBridge.callsOf("set_api_key")).toEqual([{ provider: "openai", key: "sk-old" }]);
    expect(mockBridge.callsOf("has_api_key")).toHaveLength(withoutOldKey + 1);
  });

  it("loads the clipboard text and the history, and reads the account", async () => {
    mockBridge.handle("read_clipboard_snapshot", { text: "from the clipboard", sourceApp: null });
    await renderMain();
    expect((screen.getByPlaceholderText("Clipboard text") as HTMLTextAreaElement).value).toBe("from the clipboard");
    expect(mockBridge.callsOf("list_history").length).toBeGreaterThan(0);
    expect(mockBridge.callsOf("has_managed_session")).toHaveLength(1);
  });
});

describe("main window before the first reads answer", () => {
  function deferred<T>() {
    let resolve: (value: T) => void = () => {};
    const promise = new Promise<T>((r) => (resolve = r));
    return { promise, resolve };
  }

  it.each([
    ["a stored key", true, false],
    ["no key", false, true],
  ])("shows it is loading, not an empty history or a key banner, until they answer (%s)", async (_name, stored, banner) => {
    const history = deferred<unknown[]>();
    const key = deferred<boolean>();
    mockBridge.handle("list_history", () => history.promise).handle("has_api_key", () => key.promise);
    await renderMain({ provider: "openai", input: "" });
    typeInput("some words");
    expect(screen.getByText("Loading…").getAttribute("role")).toBe("status");
    expect(screen.queryByText(/OpenAI API key not set/)).toBeNull();
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(true);

    await act(async () => {
      history.resolve([textEntry]);
      key.resolve(stored);
    });
    expect(screen.queryByText("Loading…")).toBeNull();
    expect(screen.getByText("stored clip text")).toBeTruthy();
    expect(screen.queryByText(/OpenAI API key not set/) !== null).toBe(banner);
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(banner);
  });

  it("stops loading when the history cannot be read", async () => {
    mockBridge.fail("list_history", "database is locked");
    await renderMain();
    expect(screen.queryByText("Loading…")).toBeNull();
  });
});

describe("a build without a managed deployment", () => {
  const signInButtons = () => screen.queryAllByRole("button", { name: /Sign in/ });

  it("offers sign-in in the top bar, the banner and the tour only when the build has a deployment", async () => {
    await renderMain({ provider: "managed" }, { tour: true });
    expect(signInButtons().length).toBeGreaterThan(0);
    expect(screen.getByRole("dialog", { name: "Welcome to Bexona Tavimore" }).textContent).toContain("Step 1 of 7");
    cleanup();
    mockBridge.reset();
    answerStartUp();
    mockBridge.handle("has_managed_deployment", false);
    await renderMain({ provider: "managed" }, { tour: true });
    expect(signInButtons()).toEqual([]);
    expect(document.querySelector(".signInBanner")).toBeNull();
    const tour = screen.getByRole("dialog", { name: "Welcome to Bexona Tavimore" });
    // the last step asks for a provider instead of a sign-in
    expect(tour.textContent).toContain("Step 1 of 7");
    for (let step = 1; step < 7; step++) fireEvent.click(within(tour).getByRole("button", { name: "Next" }));
    expect(tour.textContent).toContain("Choose your AI provider");
    await act(async () => fireEvent.click(within(tour).getByRole("button", { name: "Open Settings → AI" })));
    expect(screen.queryByRole("dialog", { name: "Welcome to Bexona Tavimore" })).toBeNull();
    expect(await screen.findByRole("tab", { name: "AI", selected: true })).toBeTruthy();
    expect(signInButtons()).toEqual([]);
  });

  it("has no provider chosen by default: the actions say so and lead to Settings → AI in one click", async () => {
    mockBridge.handle("has_managed_deployment", false);
    await renderMain({ provider: "managed" });
    typeInput("rewrite this for me");
    expect(screen.getByText("Choose an AI provider to run actions: OpenAI, Anthropic or a local Ollama.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Open Settings → AI" })));
    expect(await screen.findByRole("tab", { name: "AI", selected: true })).toBeTruthy();
    expect(mockBridge.callsOf("run_ai_action")).toEqual([]);
    expect(signInButtons()).toEqual([]);
  });

  it("opens Settings → AI when the inline palette, which has no provider either, leads there", async () => {
    mockBridge.handle("has_managed_deployment", false);
    await renderMain({ provider: "managed" });
    expect(screen.queryByRole("tab", { name: "AI" })).toBeNull();
    await act(async () => mockBridge.deliver("open-ai-settings", null, "main"));
    expect(await screen.findByRole("tab", { name: "AI", selected: true })).toBeTruthy();
  });

  it.each(["openai", "ollama", "mock"])("keeps a provider the person chose (%s): no choice is asked for", async (provider) => {
    mockBridge.handle("has_managed_deployment", false).handle("has_api_key", true).handle("list_ollama_models", ["llama3.2"]);
    await renderMain({ provider }, { tour: true });
    expect(screen.queryByText(/Choose an AI provider/)).toBeNull();
    expect(screen.getByRole("dialog", { name: "Welcome to Bexona Tavimore" }).textContent).toContain("Step 1 of 6");
    expect(JSON.parse(window.localStorage.getItem(storageKeys.settings) ?? "{}").provider).toBe(provider);
  });
});

describe("elevated application banner", () => {
  it("names the app and the inline shortcut, or Alt+Shift+V when that is empty", async () => {
    await renderMain({ inlineShortcut: "" });
    act(() => mockBridge.deliver("uac-likely-elevated", "regedit.exe"));
    expect(screen.getByText(/like regedit\.exe\)\. Use Alt\+Shift\+V there/)).toBeTruthy();
    act(() => mockBridge.deliver("uac-likely-elevated", ""));
    expect(screen.getByText(/like an app\)/)).toBeTruthy();
  });

  it("stays away after Got it until the tour's replay clears the acknowledgement", async () => {
    await renderMain();
    act(() => mockBridge.deliver("uac-likely-elevated", "regedit.exe"));
    fireEvent.click(screen.getByText("Got it"));
    expect(window.localStorage.getItem(storageKeys.hasSeenUacWarning)).toBe("true");
    act(() => mockBridge.deliver("uac-likely-elevated", "taskmgr.exe"));
    expect(screen.queryByText(/Administrator/)).toBeNull();
  });
});

describe("main window keys in the desktop shell", () => {
  it("hides the window on Escape and reports a failure", async () => {
    mockBridge.handle("plugin:window|hide", null);
    await renderMain();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(mockBridge.callsOf("plugin:window|hide")).toHaveLength(1);
    mockBridge.fail("plugin:window|hide", "hide refused");
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(statusText()).toBe("Something went wrong: hide refused");
  });

  it("lets the open confirm dialog take Escape, so the window stays", async () => {
    mockBridge.handle("plugin:window|hide", null).handle("list_history", [textEntry]);
    await renderMain();
    fireEvent.click(screen.getByText("Clean All"));
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(mockBridge.callsOf("plugin:window|hide")).toHaveLength(0);
    expect(mockBridge.callsOf("clear_history")).toHaveLength(0);
  });

  it("runs Ctrl+4 in the settings view on the panel's input", async () => {
    mockBridge.handle("run_ai_action", "traducido").handle("save_history", { kept: true, id: 1, reason: null, rowCount: 1 });
    await renderMain();
    typeInput("translate me please");
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    await act(async () => fireEvent.keyDown(window, { key: "4", ctrlKey: true }));
    expect(mockBridge.callsOf("run_ai_action")[0]).toMatchObject({ action: "translate", input: "translate me please" });
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(document.querySelector(".resultText")?.textContent).toBe("traducido");
  });
});

describe("action accelerators", () => {
  // A typed text reaches the panel's copy only once typing pauses: what acts on it reads the text area itself.
  it.each([
    ["a run from the keyboard", async () => {
      await act(async () => fireEvent.keyDown(window, { key: "4", ctrlKey: true }));
      return mockBridge.callsOf("run_ai_action")[0]?.input;
    }],
    ["the input's copy button", async () => {
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy input text" })));
      return mockBridge.callsOf("write_clipboard")[0]?.text;
    }],
  ])("%s right after a keystroke in a long text takes that keystroke", async (_, useText) => {
    mockBridge
      .handle("run_ai_action", "done")
      .handle("save_history", { kept: true, id: 1, reason: null, rowCount: 1 })
      .handle("write_clipboard", null)
      .handle("note_clipboard_copy", null);
    await renderMain();
    const long = "a long line of words\n".repeat(1000);
    typeInput(long);
    await screen.findByRole("button", { name: "Copy input text" });
    typeInput(`${long}!`);
    expect(await useText()).toBe(`${long}!`);
  });

  it("leave a shortcut recorder alone and need Ctrl or Meta", async () => {
    mockBridge.handle("run_ai_action", "done").handle("save_history", { kept: true, id: 1, reason: null, rowCount: 1 });
    await renderMain();
    typeInput("some text to rewrite");
    const recorder = document.createElement("input");
    recorder.className = "shortcutInput";
    document.body.appendChild(recorder);
    recorder.focus();
    await act(async () => fireEvent.keyDown(recorder, { key: "1", ctrlKey: true }));
    recorder.remove();
    await act(async () => fireEvent.keyDown(window, { key: "1", altKey: true }));
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(0);
    await act(async () => fireEvent.keyDown(window, { key: "1", metaKey: true }));
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(0);
    await act(async () => fireEvent.keyDown(window, { key: "1", ctrlKey: true }));
    expect(mockBridge.callsOf("run_ai_action")[0]).toMatchObject({ action: "fix_grammar" });
  });
});

describe("settings navigation", () => {
  it("opens on the AI tab while no account is known and titles the status", async () => {
    window.localStorage.setItem(storageKeys.lastSettingsTab, "History");
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(window.localStorage.getItem(storageKeys.lastSettingsTab)).toBe("AI");
    expect(statusText()).toBe("Settings · AI");
    expect(document.querySelector(".shell")?.getAttribute("data-density")).toBe("comfortable");
    expect(screen.getByRole("button", { name: "Settings" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("keeps the stored tab once an account is signed in", async () => {
    window.localStorage.setItem(storageKeys.lastSettingsTab, "History");
    mockBridge.handle("has_managed_session", true).handle("managed_account_status", { email: "a@b.c" });
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(window.localStorage.getItem(storageKeys.lastSettingsTab)).toBe("History");
  });
});

describe("history operations in the desktop shell", () => {
  it("clears the history after confirmation and reloads the list", async () => {
    mockBridge.handle("list_history", [textEntry]).handle("clear_history", () => {
      mockBridge.handle("list_history", []);
      return null;
    });
    await renderMain();
    fireEvent.click(screen.getByText("Clean All"));
    await act(async () => fireEvent.click(screen.getByText("OK")));
    expect(mockBridge.callsOf("clear_history")).toHaveLength(1);
    expect(document.querySelectorAll(".historyCard")).toHaveLength(0);
    expect(statusText()).toBe("Clipboard history cleared.");
  });

  it.each([
    ["Clean All", "clear_history", () => fireEvent.click(screen.getByText("OK"))],
    ["Delete history item", "delete_history_item", undefined],
    ["Empty OS clipboard", "write_clipboard", undefined],
  ])("reports a failure of %s", async (name, command, afterClick) => {
    mockBridge.handle("list_history", [textEntry]).fail(command, "database is locked");
    await renderMain();
    const button = screen.queryByRole("button", { name }) ?? screen.getAllByRole("button", { name })[0];
    await act(async () => fireEvent.click(button));
    if (afterClick) await act(async () => afterClick());
    expect(statusText()).toBe("Something went wrong: database is locked");
  });

  it("Clear empties text and result and dismisses the image preview", async () => {
    mockBridge
      .handle("clipboard_has_image_format", true)
      .handle("clipboard_image_preview", { dataUrl: "data:image/png;base64,AAAA", signature: "sig-4" });
    await renderMain();
    expect(screen.getByAltText("Source clipboard image")).toBeTruthy();
    fireEvent.click(screen.getByText("Clear"));
    expect(screen.queryByAltText("Source clipboard image")).toBeNull();
    expect(statusText()).toBe("Cleared.");
    await act(async () => window.dispatchEvent(new Event("focus")));
    expect(screen.queryByAltText("Source clipboard image")).toBeNull();
    expect((screen.getByText("Clear") as HTMLButtonElement).disabled).toBe(true);
  });

  it("empties the system clipboard with an empty text", async () => {
    mockBridge.handle("write_clipboard", null);
    await renderMain();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Empty OS clipboard" })));
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "" }]);
    expect(statusText()).toBe("Clipboard emptied.");
  });

  it("puts a screenshot card back on the clipboard and shows its preview", async () => {
    mockBridge
      .handle("list_history", [imageEntry])
      .handle("load_screenshot_to_clipboard", () => {
        mockBridge.handle("clipboard_has_image_format", true);
        return null;
      })
      .handle("clipboard_image_preview", { dataUrl: "data:image/png;base64,AAAA", signature: "sig-1" });
    await renderMain();
    const card = screen.getByRole("button", { name: (name) => name.replace(/,\s*/g, ", ").startsWith("Screenshot · 640×480, #1,") });
    await act(async () => fireEvent.click(card));
    expect(mockBridge.callsOf("load_screenshot_to_clipboard")).toEqual([{ id: 9 }]);
    expect(screen.getByAltText("Source clipboard image")).toBeTruthy();
  });
});

describe("panel in the desktop shell", () => {
  it("copies the input and notes the copy for auto-clear", async () => {
    mockBridge.handle("write_clipboard", null).handle("note_clipboard_copy", null);
    await renderMain({ clipboardClearSeconds: 30 });
    typeInput("copy this text");
    // offered once typing pauses
    const copy = await screen.findByRole("button", { name: "Copy input text" });
    await act(async () => fireEvent.click(copy));
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "copy this text" }]);
    expect(mockBridge.callsOf("note_clipboard_copy")).toHaveLength(1);
    expect(statusText()).toBe("Copied");
  });

  it("shows only the sign-in prompt after a not-signed-in failure", async () => {
    mockBridge.fail("run_ai_action", "not signed in");
    await renderMain({ provider: "managed" });
    typeInput("rewrite this for me");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Rewrite" })));
    expect(screen.getByText("Sign in to run AI actions")).toBeTruthy();
    expect(screen.queryByText("Regenerate")).toBeNull();

    fireEvent.click(within(document.querySelector(".signInCta") as HTMLElement).getByRole("button"));
    expect(screen.getByRole("dialog", { name: "Sign in to Tavimore" })).toBeTruthy();
    act(() => mockBridge.deliver("oauth-result", { status: "success", account: { email: "me@example.com" } }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByText("Sign in to run AI actions")).toBeNull();
    expect(document.querySelector(".resultText")?.textContent).toBe("Choose an action to generate clipboard-ready text.");
  });

  it("a slow run is stopped by the working state's Cancel, and the window stays", async () => {
    mockBridge
      .handle("run_ai_action", () => new Promise(() => {}))
      .handle("cancel_ai_action", null)
      .handle("plugin:window|hide", null);
    await renderMain();
    typeInput("rewrite this for me");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Rewrite" })));
    const working = screen.getByRole("status", { name: "Working" });
    await act(async () => fireEvent.click(within(working).getByRole("button", { name: "Cancel" })));
    expect(document.querySelector(".workingOverlay")).toBeNull();
    const [run] = mockBridge.callsOf("run_ai_action");
    expect(mockBridge.callsOf("cancel_ai_action")).toEqual([{ requestId: run.requestId }]);
    expect(mockBridge.callsOf("plugin:window|hide")).toEqual([]);
    expect(statusText()).toBe("Cancelled.");
  });

  it("Escape during a run hides the window; the run goes on and its answer is there when the window is back", async () => {
    let answer: (text: string) => void = () => {};
    mockBridge
      .handle("run_ai_action", () => new Promise((resolve) => (answer = resolve)))
      .handle("cancel_ai_action", null)
      .handle("save_history", { kept: true, id: 1, reason: null, rowCount: 1 })
      .handle("plugin:window|hide", () => setHidden(true));
    await renderMain();
    typeInput("rewrite this for me");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Rewrite" })));
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(mockBridge.callsOf("plugin:window|hide")).toHaveLength(1);
    expect(mockBridge.callsOf("cancel_ai_action")).toEqual([]);
    await act(async () => answer("Rewrite this for me, please."));
    act(() => setHidden(false));
    expect(document.querySelector(".resultText")?.textContent).toBe("Rewrite this for me, please.");
    expect(document.querySelector(".resultTitle")?.textContent).toBe("Rewrite");
    expect(statusText()).toBe("Rewrite result is ready");
  });

  it("an error shows the Error pill and can be regenerated and copied, never pasted", async () => {
    mockBridge.fail("run_ai_action", "provider exploded").handle("write_clipboard", null);
    await renderMain();
    typeInput("rewrite this for me");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Rewrite" })));
    expect(document.querySelector(".resultStatus")?.getAttribute("data-tone")).toBe("broken");
    expect(document.querySelector(".resultStatus")?.textContent).toBe("Error");
    expect((screen.getByText("Regenerate").closest("button") as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByText("Copy & Paste").closest("button") as HTMLButtonElement).disabled).toBe(true);
    const copy = screen.getByText("Copy").closest("button") as HTMLButtonElement;
    expect(copy.disabled).toBe(false);
    await act(async () => fireEvent.click(copy));
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "Error:\nprovider exploded" }]);
    expect(statusText()).toBe("Copied");
    expect(document.querySelector(".footerWordCount")).toBeNull();
  });

  // What the panel showed before a Summarize run that is cancelled: its header, pill and buttons come back.
  it.each([
    ["a Rewrite result", () => mockBridge.handle("run_ai_action", "Rewritten text."), "ok", "Rewritten text.", { copy: true, paste: true }],
    ["a Rewrite error", () => mockBridge.fail("run_ai_action", "provider exploded"), "broken", "Error:\nprovider exploded", { copy: true, paste: false }],
    ["nothing yet", undefined, "idle", "Choose an action to generate clipboard-ready text.", { copy: false, paste: false }],
  ] as const)("after %s, a cancelled Summarize leaves the panel describing the text shown", async (_before, first, tone, text, enabled) => {
    mockBridge.handle("cancel_ai_action", null).handle("save_history", { kept: true, id: 1, reason: null, rowCount: 1 });
    await renderMain();
    typeInput("rewrite this for me");
    if (first) {
      first();
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Rewrite" })));
    }
    mockBridge.handle("run_ai_action", () => new Promise(() => {}));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Summarize" })));
    expect(document.querySelector(".resultTitle")?.textContent).toBe("Summarize");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })));
    expect(document.querySelector(".resultTitle")?.textContent).toBe("Rewrite");
    expect(document.querySelector(".resultStatus")?.getAttribute("data-tone")).toBe(tone);
    expect(document.querySelector(".resultText")?.textContent).toBe(text);
    expect((screen.getByText("Copy").closest("button") as HTMLButtonElement).disabled).toBe(!enabled.copy);
    expect((screen.getByText("Copy & Paste").closest("button") as HTMLButtonElement).disabled).toBe(!enabled.paste);
    if (!first) return;
    // Regenerate runs the action of the text shown
    await act(async () => fireEvent.click(screen.getByText("Regenerate").closest("button") as HTMLButtonElement));
    expect(mockBridge.callsOf("run_ai_action").at(-1)?.action).toBe("fix_grammar");
  });

  it("collapses the text section behind Text actions when a screenshot arrives", async () => {
    mockBridge
      .handle("clipboard_has_image_format", true)
      .handle("clipboard_image_preview", { dataUrl: "data:image/png;base64,AAAA", signature: "sig-2" });
    await renderMain();
    expect(screen.getByText("Text actions")).toBeTruthy();
    expect(screen.queryByPlaceholderText("Clipboard text")).toBeNull();
    expect(document.querySelector(".actionGrid")).toBeNull();
    expect((screen.getByRole("button", { name: "Extract Text" }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByText("Text actions"));
    expect(document.querySelector(".actionGrid")).not.toBeNull();
  });

  it("keeps image actions on for a sensitive input while an image is previewed", async () => {
    mockBridge
      .handle("clipboard_has_image_format", true)
      .handle("clipboard_image_preview", { dataUrl: "data:image/png;base64,AAAA", signature: "sig-3" });
    await renderMain();
    fireEvent.click(screen.getByText("Text actions"));
    typeInput("password: hunter2-is-my-secret");
    await screen.findByText("Sensitive text detected. AI actions are disabled.");
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Describe Image" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    [null, undefined, 1],
    ["overlay refused", "Couldn't open the capture overlay — overlay refused", 1],
  ])("screenshot button (failure %s)", async (failure, status, calls) => {
    if (failure) mockBridge.fail("show_capture_overlay_command", failure);
    else mockBridge.handle("show_capture_overlay_command", null);
    await renderMain();
    const before = statusText();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Take a screenshot" })));
    expect(mockBridge.callsOf("show_capture_overlay_command")).toHaveLength(calls);
    expect(statusText()).toBe(status ?? before);
  });
});

describe("copies while the window is put away", () => {
  // A card loaded, the window shown or put away, another copy, then the card's text copied again: that copy is
  // new (the input held another text in between), so it is saved and heads the history either way.
  it.each([
    ["shown", false],
    ["put away", true],
  ])("with the window %s, a card's text copied again after another copy is saved at the top", async (_window, putAway) => {
    const rows = [{ ...textEntry }];
    mockBridge
      .handle("watch_clipboard", true)
      .handle("list_history", () => [...rows])
      .handle("save_history", (args) => {
        rows.unshift({ ...textEntry, id: rows.length + 10, text: String(args.text) });
        return { kept: true, id: rows[0].id, reason: null, rowCount: rows.length };
      });
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: /stored clip text/ }));
    expect((screen.getByPlaceholderText("Clipboard text") as HTMLTextAreaElement).value).toBe("stored clip text");
    if (putAway) act(() => setHidden(true));
    await act(async () => mockBridge.deliver("clipboard-changed", { text: "another copied text", sourceApp: null }));
    await act(async () => mockBridge.deliver("clipboard-changed", { text: "stored clip text", sourceApp: null }));
    act(() => setHidden(false));
    expect(mockBridge.callsOf("save_history").map((call) => call.text)).toEqual(["another copied text", "stored clip text"]);
    expect(statusText()).toBe("Clipboard updated");
    expect(document.querySelector(".historyCard")?.textContent).toContain("stored clip text");
  });
});
