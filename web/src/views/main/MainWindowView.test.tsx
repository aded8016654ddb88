import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { translations } from "../../i18n/i18n";
import { defaultSettings } from "../../settings/settings";
import { storageKeys } from "../../settings/storage";
import { MainWindowView } from "./MainWindowView";

function storeSettings(patch: Record<string, unknown>) {
  window.localStorage.setItem(storageKeys.settings, JSON.stringify({ ...defaultSettings, ...patch }));
}

async function renderMain(patch: Record<string, unknown> = {}, { tour = false } = {}) {
  storeSettings({ provider: "mock", ...patch });
  if (!tour) window.localStorage.setItem(storageKeys.welcomeTour, JSON.stringify({ completed: true, dismissed: false }));
  const view = render(
    <I18nextProvider i18n={translations()}>
      <MainWindowView />
    </I18nextProvider>,
  );
  await act(async () => {});
  return view;
}

const typeInput = (text: string) => fireEvent.input(screen.getByPlaceholderText("Clipboard text"), { target: { value: text } });
const statusText = () => document.querySelector(".footerStatus")?.textContent;

describe("main window panel in a browser", () => {
  it("disables every action and names the missing key for OpenAI without a key", async () => {
    await renderMain({ provider: "openai" });
    typeInput("some text to rewrite");
    expect(screen.getByText(/OpenAI API key not set/)).toBeTruthy();
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Pick translation target" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Describe Image" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows only the sensitive warning for a sensitive input, with actions off", async () => {
    await renderMain({ provider: "openai" });
    typeInput("password: hunter2-is-my-secret");
    // judged once typing pauses
    expect(await screen.findByText("Sensitive text detected. AI actions are disabled.")).toBeTruthy();
    expect(screen.queryByText(/OpenAI API key not set/)).toBeNull();
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each(["managed", "mock"])("never shows the provider banner for %s", async (provider) => {
    await renderMain({ provider });
    typeInput("a perfectly normal sentence");
    expect(screen.queryByText(/API key not set|coming soon|Ollama isn't running/)).toBeNull();
    expect((screen.getByRole("button", { name: "Rewrite" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("runs an action offline, shows the result, its pill and word count", async () => {
    await renderMain();
    typeInput("please fix this sentence");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Rewrite" })));
    const result = document.querySelector(".resultText")?.textContent ?? "";
    expect(result).not.toBe("Choose an action to generate clipboard-ready text.");
    expect(document.querySelector(".resultStatus")?.getAttribute("data-tone")).toBe("ok");
    expect(document.querySelector(".footerWordCount")?.textContent).toBe(`${result.trim().split(/\s+/).length} words`);
    expect(statusText()).toBe("Rewrite result is ready");
  });

  it("asks for a click when the browser clipboard cannot be read at start", async () => {
    await renderMain();
    expect(statusText()).toBe("Click Refresh — browser needs a user gesture to read the clipboard.");
    expect(document.querySelector(".footerWordCount")).toBeNull();
  });

  it("marks the stored target in the translate menu and runs another target once", async () => {
    await renderMain({ translateTo: "Spanish" });
    typeInput("hello there friend");
    const chip = document.querySelector(".actionChipSplit") as HTMLElement;
    expect(within(chip).getByText("Spanish")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Pick translation target" }));
    const menu = screen.getByRole("menu");
    expect(within(menu).getByText("Spanish (default)").className).toBe("current");
    await act(async () => fireEvent.click(within(menu).getByText("French")));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.querySelector(".resultText")?.textContent).toContain("French");
    expect(within(chip).getByText("Spanish")).toBeTruthy();
  });

  it("closes the translate menu on Escape and on a press outside", async () => {
    await renderMain({ actionDisplay: "icon" });
    const caret = screen.getByRole("button", { name: "Pick translation target" });
    fireEvent.click(caret);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(caret);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("stores the display mode", async () => {
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Icon + caption + shortcut" }));
    expect(JSON.parse(window.localStorage.getItem(storageKeys.settings) ?? "{}").actionDisplay).toBe("shortcut");
    expect(document.querySelector(".actionAreaBody")?.getAttribute("data-density")).toBe("shortcut");
  });

  it("says voice needs the installed app outside the shell", async () => {
    await renderMain({ provider: "managed" });
    fireEvent.click(screen.getByRole("button", { name: "Record voice note" }));
    expect(statusText()).toBe("This feature runs in the installed app.");
  });
});

// A card's name as read, its pauses set as ", " (the test's DOM drops the blank inside a pause that browsers keep).
const cardNamed = (start: string) => (name: string) => name.replace(/,\s*/g, ", ").startsWith(start);

describe("history strip in a browser", () => {
  const stored = (n: number) =>
    Array.from({ length: n }, (_, i) => ({
      id: i + 1,
      text: `entry number ${i + 1}`,
      createdAt: new Date(2025, 0, 7, 9, 5).toISOString(),
      sensitive: false,
      source: "user",
    }));

  it("shows 20 cards of 35 entries, numbered from #1", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(35)));
    await renderMain({ maxHistoryItems: 50, historyTimestampFormat: "24h" });
    const cards = document.querySelectorAll(".historyCard");
    expect(cards).toHaveLength(20);
    // each card reads as its kind, text, number and time, with pauses between them
    expect(within(cards[19] as HTMLElement).getByRole("button", { name: cardNamed("Text, entry number 20, #20, 07-01-2025 09:05") })).toBeTruthy();
  });

  it("shows No matches with Clean All still there", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(3)));
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Search history" }));
    fireEvent.change(screen.getByPlaceholderText("Search clipboard"), { target: { value: "zzz" } });
    expect(screen.getByText("No matches.")).toBeTruthy();
    expect(screen.getByText("Clean All")).toBeTruthy();
  });

  it("closes a search left blank and shows every card again", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(3)));
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Search history" }));
    const field = screen.getByPlaceholderText("Search clipboard");
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "  " } });
    fireEvent.blur(field);
    expect(screen.queryByPlaceholderText("Search clipboard")).toBeNull();
    expect(document.querySelectorAll(".historyCard")).toHaveLength(3);
  });

  it("opening the search shows collapsed cards", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(1)));
    await renderMain({ historyCardsCollapsed: true });
    expect(document.querySelector(".historyCardsCollapse")?.getAttribute("data-collapsed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Search history" }));
    expect(document.querySelector(".historyCardsCollapse")?.hasAttribute("data-collapsed")).toBe(false);
  });

  it("hides a sensitive entry on its card but loads its full text", async () => {
    const secret = "password: hunter2-is-my-secret";
    window.localStorage.setItem(
      storageKeys.history,
      JSON.stringify([{ id: 1, text: secret, createdAt: "", sensitive: true, source: "user" }]),
    );
    await renderMain();
    const card = document.querySelector(".historyCard") as HTMLElement;
    expect(card.textContent).toContain("Sensitive clipboard item hidden");
    fireEvent.click(card.querySelector(".historyCardOpen") as HTMLElement);
    expect((screen.getByPlaceholderText("Clipboard text") as HTMLTextAreaElement).value).toBe(secret);
    expect(screen.getByText("Sensitive text detected. AI actions are disabled.")).toBeTruthy();
  });

  it("tags an AI result with the action's label and a voice transcript with its source", async () => {
    window.localStorage.setItem(
      storageKeys.history,
      JSON.stringify([
        { id: 1, text: "fixed text here", createdAt: "", sensitive: false, source: "fix_grammar" },
        { id: 2, text: "spoken words", createdAt: "", sensitive: false, source: "voice" },
        { id: 3, text: "copied words", createdAt: "", sensitive: false, source: "user" },
      ]),
    );
    await renderMain();
    for (const name of ["AI · Rewrite, fixed text here, #1,", "AI · voice, spoken words, #2,", "Text, copied words, #3,"]) {
      expect(screen.getByRole("button", { name: cardNamed(name) })).toBeTruthy();
    }
  });

  it("deletes with the × button without loading the card", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(2)));
    await renderMain();
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Delete history item" })[0]));
    expect((screen.getByPlaceholderText("Clipboard text") as HTMLTextAreaElement).value).toBe("");
    expect(document.querySelectorAll(".historyCard")).toHaveLength(1);
    expect(statusText()).toBe("History item deleted.");
  });

  it("asks before Clean All; Escape cancels and Enter confirms", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(2)));
    await renderMain();
    fireEvent.click(screen.getByText("Clean All"));
    expect(screen.getByRole("dialog", { name: "Tavimore" }).textContent).toContain("Delete all clipboard history?");
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.querySelectorAll(".historyCard")).toHaveLength(2);

    fireEvent.click(screen.getByText("Clean All"));
    (document.querySelector(".confirmModalCancel") as HTMLElement).focus();
    await act(async () => fireEvent.keyDown(window, { key: "Enter" }));
    expect(window.localStorage.getItem(storageKeys.history)).toBeNull();
    expect(document.querySelectorAll(".historyCard")).toHaveLength(0);
    expect(statusText()).toBe("Clipboard history cleared.");
  });

  it("moves the highlight with the arrow keys and loads a card with Enter", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(3)));
    await renderMain();
    const selected = () => [...document.querySelectorAll(".historyCard")].findIndex((c) => c.classList.contains("selected"));
    fireEvent.keyDown(window, { key: "ArrowUp" });
    expect(selected()).toBe(0);
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(selected()).toBe(2);
    fireEvent.keyDown(window, { key: "Enter" });
    expect((screen.getByPlaceholderText("Clipboard text") as HTMLTextAreaElement).value).toBe("entry number 3");
  });

  it("leaves the highlight index where it was when the highlighted card is deleted", async () => {
    window.localStorage.setItem(storageKeys.history, JSON.stringify(stored(3)));
    await renderMain();
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Delete history item" })[1]));
    const cards = [...document.querySelectorAll(".historyCard")];
    expect(cards.map((c) => c.classList.contains("selected"))).toEqual([false, true]);
    expect(cards[1].textContent).toContain("entry number 3");
  });

  it("runs the nth text action on a digit key, but not while typing or for a sensitive input", async () => {
    await renderMain();
    const textarea = screen.getByPlaceholderText("Clipboard text");
    typeInput("please summarise this text");
    textarea.focus();
    fireEvent.keyDown(textarea, { key: "3" });
    expect(document.querySelector(".resultTitle")?.textContent).toBe("Rewrite");
    expect(document.querySelector(".resultStatus")?.getAttribute("data-tone")).toBe("idle");
    textarea.blur();
    await act(async () => fireEvent.keyDown(window, { key: "3" }));
    expect(document.querySelector(".resultTitle")?.textContent).toBe("Summarize");

    typeInput("password: hunter2-is-my-secret");
    await screen.findByText("Sensitive text detected. AI actions are disabled.");
    const event = new KeyboardEvent("keydown", { key: "1", cancelable: true, bubbles: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});

describe("welcome tour", () => {
  it("opens at first start; Skip on step 3 stores dismissed", async () => {
    await renderMain({}, { tour: true });
    const tour = screen.getByRole("dialog", { name: "Welcome to Bexona Tavimore" });
    expect(tour.textContent).toContain("Step 1 of 7");
    fireEvent.click(screen.getByText("Next"));
    fireEvent.click(screen.getByText("Next"));
    expect(screen.getByRole("dialog").textContent).toContain("Step 3 of 7");
    fireEvent.click(screen.getByText("Skip — don't show again"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(JSON.parse(window.localStorage.getItem(storageKeys.welcomeTour) ?? "{}")).toEqual({ completed: false, dismissed: true });
  });

  it("opens when the stored completed flag is not a boolean", async () => {
    window.localStorage.setItem(storageKeys.welcomeTour, JSON.stringify({ completed: "yes", dismissed: false }));
    storeSettings({});
    render(
      <I18nextProvider i18n={translations()}>
        <MainWindowView />
      </I18nextProvider>,
    );
    expect(screen.getByRole("dialog").textContent).toContain("Step 1 of 7");
  });

  it("ends with Sign in now, which completes the tour", async () => {
    await renderMain({ globalShortcut: "Ctrl+Shift+Space" }, { tour: true });
    expect(screen.queryByText("Open with Ctrl+Shift+Space")).toBeNull();
    fireEvent.click(screen.getByText("Next"));
    expect(screen.getByText("Open with Ctrl+Shift+Space")).toBeTruthy();
    for (let i = 0; i < 5; i++) fireEvent.click(screen.getByText("Next"));
    expect(screen.getByRole("dialog").textContent).toContain("Step 7 of 7");
    fireEvent.click(screen.getByText("Sign in now"));
    expect(screen.queryByText("Step 7 of 7")).toBeNull();
    expect(screen.getByRole("dialog", { name: "Sign in to Tavimore" })).toBeTruthy();
    expect(JSON.parse(window.localStorage.getItem(storageKeys.welcomeTour) ?? "{}").completed).toBe(true);
  });
});

describe("settings view from the main window", () => {
  it("Save writes the settings again, says so and returns to the panel", async () => {
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(await screen.findByText("Save"));
    expect(statusText()).toBe("Settings saved.");
    expect(screen.getByPlaceholderText("Clipboard text")).toBeTruthy();
  });

  it("Close returns to the panel and leaves the status", async () => {
    await renderMain();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(await screen.findByText("Close"));
    expect(statusText()).toBe("Settings · AI");
    expect(screen.getByPlaceholderText("Clipboard text")).toBeTruthy();
  });

  it("replaying the tour from About opens it on the panel and clears the first-run tips", async () => {
    window.localStorage.setItem(storageKeys.hasSeenUacWarning, "true");
    await renderMain({}, { tour: false });
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(await screen.findByRole("tab", { name: /About/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Replay Welcome Tour" }));
    expect(screen.getByRole("dialog").textContent).toContain("Step 1 of 7");
    expect(screen.getByPlaceholderText("Clipboard text")).toBeTruthy();
    expect(window.localStorage.getItem(storageKeys.hasSeenUacWarning)).toBeNull();
    expect(window.localStorage.getItem(storageKeys.welcomeTour)).toBeNull();
  });
});
