import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { storageKeys } from "../../settings/storage";
import type { AppSettings } from "../../settings/types";
import { mockBridge } from "../../test/mockBridge";
import { InlineOverlayView } from "./InlineOverlayView";

const quiet = [
  "inline_resize",
  "inline_overlay_hide",
  "inline_overlay_show_icon",
  "inline_drag_begin",
  "inline_drag_to",
  "inline_drag_note_end",
  "inline_overlay_swap_to_palette",
  "warm_managed_ai",
];
const app = { name: "Notes", id: "notes", path: "/usr/bin/notes" };

let clipboardText = "";

async function renderOverlay(settings: Partial<AppSettings> = {}) {
  localStorage.setItem(storageKeys.settings, JSON.stringify({ provider: "openai", dailyTokenCap: 0, ...settings }));
  for (const cmd of quiet) mockBridge.handle(cmd, null);
  clipboardText = "";
  // The real clipboard holds what was written to it, which the palette's poll reads back.
  mockBridge.handle("write_clipboard", (args) => void (clipboardText = String(args.text)));
  mockBridge.handle("read_clipboard_snapshot", () => ({ text: clipboardText, sourceApp: null }));
  const view = render(<InlineOverlayView />);
  await flush();
  return view;
}

const flush = () => act(async () => {});
const deliver = (event: string, payload?: unknown) => act(async () => mockBridge.deliver(event, payload));
const openPalette = (selection: string, extra: Record<string, unknown> = {}) =>
  deliver("inline-overlay-config", { icon: null, selection, sourceApp: app, diagnostics: {}, ...extra });
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const click = (name: string | RegExp) => act(async () => void fireEvent.click(screen.getByRole("button", { name })));
const escape = () => act(async () => void fireEvent.keyDown(window, { key: "Escape" }));
const field = () => screen.getByRole("textbox", { name: "Editable captured text" }) as HTMLTextAreaElement;
const lastResize = () => mockBridge.callsOf("inline_resize").at(-1);
const hides = () => mockBridge.callsOf("inline_overlay_hide").length;
const marker = () => document.querySelector("[data-selection-length]") as HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  Object.defineProperty(window.screen, "availWidth", { value: 1920, configurable: true });
  Object.defineProperty(window.screen, "availHeight", { value: 1040, configurable: true });
});
afterEach(() => vi.useRealTimers());

describe("inline palette", () => {
  it("opens on the shortcut with the selection, puts it on the clipboard and shows the favourites", async () => {
    await renderOverlay();
    expect(document.querySelector(".inlinePalette")).toBeNull();
    await openPalette("Hello world");
    expect(field().value).toBe("Hello world");
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "Hello world" }]);
    expect(screen.getByText("(11 characters)")).toBeTruthy();
    expect(marker().getAttribute("data-selection-length")).toBe("11");
    expect(marker().getAttribute("data-source-app")).toBe("Notes");
    const chips = Array.from(document.querySelectorAll(".inlinePaletteFavorites > .inlineChip"));
    expect(chips.map((c) => c.getAttribute("aria-label"))).toEqual(["Rewrite", "Summarize", "Shorten"]);
    expect(chips[0].className).toBe("inlineChip primary");
    expect(chips[1].getAttribute("data-tip")).toBe("Summarize — Condense into a short summary");
    expect(screen.getByText("OpenAI").className).toBe("providerBadge");
    expect(lastResize()).toEqual({ width: 432, height: 289 });
  });

  it("keeps the source application when the payload has none, and counts one character in the singular", async () => {
    await renderOverlay();
    await openPalette("a");
    await deliver("inline-overlay-config", { icon: "star", selection: "b" });
    expect(marker().getAttribute("data-source-app")).toBe("Notes");
    expect(screen.getByText("(1 character)")).toBeTruthy();
    await deliver("inline-overlay-config", { icon: null, selection: "c", sourceApp: null });
    expect(marker().getAttribute("data-source-app")).toBe("");
  });

  it("follows the clipboard until the user types, and again after Clear", async () => {
    await renderOverlay();
    await openPalette("");
    expect(mockBridge.callsOf("write_clipboard")).toEqual([]);
    expect(field().placeholder).toBe("Copy text (Ctrl+C), or type here");
    clipboardText = "copied later";
    await advance(1_000);
    expect(field().value).toBe("copied later");
    await act(async () => void fireEvent.change(field(), { target: { value: "my own words" } }));
    clipboardText = "another copy";
    await advance(1_000);
    expect(field().value).toBe("my own words");
    await click("Clear text");
    expect(field().value).toBe("");
    clipboardText = "third copy";
    await advance(1_000);
    expect(field().value).toBe("third copy");
  });

  it("shows all actions with Show all, favourites first, and goes back with Show less", async () => {
    localStorage.setItem(storageKeys.inlineFavorites, JSON.stringify(["clarify", "expand", "shorten"]));
    await renderOverlay();
    await openPalette("text");
    await click("Show all actions");
    const grid = Array.from(document.querySelectorAll(".inlinePaletteGrid .inlineChip[data-tip]"));
    expect(grid.map((c) => c.getAttribute("aria-label"))).toEqual([
      "Clarify",
      "Expand",
      "Shorten",
      "Rewrite",
      "Summarize",
      "Translate",
      "Fact Check",
      "Structure",
      "Action Items",
      "Draft Reply",
    ]);
    expect(lastResize()).toEqual({ width: 432, height: 425 });
    await click("Show less");
    expect(document.querySelector(".inlinePaletteGrid")).toBeNull();
  });

  it.each<[string, Partial<AppSettings>, string, number]>([
    ["the full grid with icons only", { compactMiniPalette: false, paletteActionDisplay: "icon" }, "text", 324],
    ["the full grid with labels", { compactMiniPalette: false }, "text", 425],
    ["the sensitive notice", {}, "password=hunter2hunter2", 232],
  ])("sizes %s", async (_name, settings, selection, height) => {
    await renderOverlay(settings);
    await openPalette(selection);
    expect(lastResize()).toEqual({ width: 432, height });
  });

  it("asks for a size only when it changes, and again after a refused one", async () => {
    await renderOverlay();
    const resizes = () => mockBridge.callsOf("inline_resize").length;
    await openPalette("first");
    expect(resizes()).toBe(1);
    await deliver("inline-overlay-hidden");
    await openPalette("second, as long as the person likes");
    expect(resizes()).toBe(1);
    await click("Show all actions");
    expect(resizes()).toBe(2);
    mockBridge.fail("inline_resize", "inline_overlay window not found");
    await click("Show less");
    expect(resizes()).toBe(3);
    mockBridge.handle("inline_resize", null);
    await deliver("inline-overlay-hidden");
    await openPalette("third");
    expect(lastResize()).toEqual({ width: 432, height: 289 });
    expect(resizes()).toBe(4);
  });

  it("shows only the notice for a secret", async () => {
    await renderOverlay();
    await openPalette("api_key=sk-abcdefghijklmnopqrstuvwxyz123456");
    expect(screen.getByText(/This selection looks like a secret/)).toBeTruthy();
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(document.querySelector(".inlineChip")).toBeNull();
  });

  it("runs an action on the untrimmed text, records the favourite and shows the answer", async () => {
    mockBridge.handle("run_ai_action", "Short.");
    await renderOverlay({ provider: "ollama", model: "llama3" });
    await openPalette("  a long text  ");
    await click("Shorten");
    expect(mockBridge.callsOf("run_ai_action")).toEqual([
      {
        action: "shorten",
        input: "  a long text  ",
        settings: { provider: "ollama", model: "llama3", translateTo: "English", ollamaBaseUrl: "http://localhost:11434" },
        instruction: expect.stringMatching(/^Shorten the text/),
        actionLabel: "Shorten",
        requestId: expect.any(String),
      },
    ]);
    expect((screen.getByRole("textbox", { name: "Shorten result" }) as HTMLTextAreaElement).value).toBe("Short.");
    expect(screen.getByText("Ready")).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(storageKeys.inlineFavorites) ?? "[]")).toEqual(["shorten", "fix_grammar", "summarize"]);
    expect(lastResize()).toEqual({ width: 432, height: 362 });
    await click("Back to palette");
    expect(field().value).toBe("  a long text  ");
  });

  it("uses the user's own label and instructions, and the UI language's text for untouched defaults", async () => {
    mockBridge.handle("run_ai_action", "ok");
    const actions = { fix_grammar: { label: "Polish", instructions: "Make it shine." } };
    await renderOverlay({ actions } as Partial<AppSettings>);
    await openPalette("text");
    await click("Polish");
    expect(mockBridge.callsOf("run_ai_action")[0]).toMatchObject({ actionLabel: "Polish", instruction: "Make it shine." });
  });

  it("refuses a text of three blanks without a request", async () => {
    await renderOverlay();
    await openPalette("fine");
    await act(async () => void fireEvent.change(field(), { target: { value: "   " } }));
    await click("Rewrite");
    expect((screen.getByRole("textbox", { name: "Rewrite result" }) as HTMLTextAreaElement).value).toMatch(/^No text was captured/);
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
    expect(mockBridge.callsOf("run_ai_action")).toEqual([]);
  });

  it("refuses a retry once the clipboard brought a secret into the text", async () => {
    mockBridge.fail("run_ai_action", "timeout");
    await renderOverlay();
    await openPalette("fine");
    await click("Rewrite");
    clipboardText = "token: ghp_abcdefghijklmnopqrstuvwxyz0123456789";
    await advance(1_000);
    await click("Retry");
    expect((screen.getByRole("textbox", { name: "Rewrite result" }) as HTMLTextAreaElement).value).toMatch(/contains a secret/);
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(1);
  });

  it("refuses a run over the daily cap", async () => {
    mockBridge.handle("get_ai_usage", { requests: 1, inputTokens: 500, outputTokens: 500 });
    await renderOverlay({ provider: "anthropic", dailyTokenCap: 1000 });
    await openPalette("text");
    await click("Rewrite");
    expect((screen.getByRole("textbox", { name: "Rewrite result" }) as HTMLTextAreaElement).value).toMatch(/^Daily token cap reached/);
    expect(mockBridge.callsOf("run_ai_action")).toEqual([]);
  });

  it("shows a failure with Retry; Retry after a picked language uses the default language", async () => {
    mockBridge.fail("run_ai_action", "Anthropic error 529: overloaded");
    await renderOverlay({ translateTo: "French", compactMiniPalette: false });
    await openPalette("Bonjour");
    await click("Choose translation language");
    const french = screen.getByRole("button", { name: "French (default)" });
    expect(french.getAttribute("aria-current")).toBe("true");
    expect(lastResize()).toEqual({ width: 432, height: 427 });
    await click("Spanish");
    expect(screen.getByText("Error")).toBeTruthy();
    expect((screen.getByRole("textbox", { name: "Translate result" }) as HTMLTextAreaElement).value).toBe("Anthropic error 529: overloaded");
    await click("Retry");
    const languages = mockBridge.callsOf("run_ai_action").map((c) => (c.settings as { translateTo: string }).translateTo);
    expect(languages).toEqual(["Spanish", "French"]);
    expect(localStorage.getItem(storageKeys.inlineFavorites)).toBeNull();
  });

  it.each([
    ["Copy", null, [{ text: "answer" }], 1],
    ["Copy & Paste", null, [], 0],
    ["Copy & Paste", "no source window", [{ text: "answer" }], 1],
  ])("%s (paste-back failure %s)", async (button, pasteError, copies, hideCount) => {
    mockBridge.handle("run_ai_action", "answer");
    if (pasteError) mockBridge.fail("inline_paste_back", pasteError);
    else mockBridge.handle("inline_paste_back", null);
    await renderOverlay();
    await openPalette("text");
    await click("Rewrite");
    mockBridge.calls = [];
    await click(button);
    expect(mockBridge.callsOf("write_clipboard")).toEqual(copies);
    expect(hides()).toBe(hideCount);
    if (button === "Copy & Paste") expect(mockBridge.callsOf("inline_paste_back")).toEqual([{ text: "answer" }]);
    if (!pasteError && button === "Copy & Paste") expect(document.querySelector(".inlinePalette")).toBeNull();
  });

  it("opens the answer, or else the field text, in the main window", async () => {
    mockBridge.handle("run_ai_action", "the answer").handle("open_main_with_selection", null);
    await renderOverlay();
    await openPalette("the field");
    await click("Open in Tavimore");
    expect(document.querySelector(".inlinePalette")).toBeNull();
    await openPalette("the field");
    await click("Rewrite");
    mockBridge.fail("open_main_with_selection", "main window missing");
    await click("Open in Tavimore");
    expect(mockBridge.callsOf("open_main_with_selection")).toEqual([{ text: "the field" }, { text: "the answer" }]);
    expect(hides()).toBe(1);
  });

  it.each<[string, number, "Send anyway" | "Cancel" | "Escape" | null, number]>([
    ["at the limit: sent at once", 100_000, null, 1],
    ["one over, sent after Send anyway", 100_001, "Send anyway", 1],
    ["one over, not sent after Cancel", 100_001, "Cancel", 0],
    ["one over, not sent after Escape", 100_001, "Escape", 0],
  ])("a long text %s", async (_name, length, answer, runs) => {
    mockBridge.handle("run_ai_action", "ok");
    await renderOverlay();
    await openPalette("a".repeat(length));
    screen.getByRole("button", { name: "Rewrite" }).focus();
    await click("Rewrite");
    const question = screen.queryByRole("dialog", { name: "Tavimore" });
    expect(question?.textContent ?? null).toBe(
      answer === null ? null : "TavimoreThis text is 100,001 characters long, more than 100,000. Send all of it to the AI provider?CancelSend anyway",
    );
    if (answer === "Escape") await escape();
    else if (answer !== null) await click(answer);
    expect(screen.queryByRole("dialog", { name: "Tavimore" })).toBeNull();
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(runs);
    if (runs === 1) {
      // the answer takes the action's place, and the focus with it
      const shown = screen.getByRole("textbox", { name: "Rewrite result" }) as HTMLTextAreaElement;
      expect(shown.value).toBe("ok");
      expect(document.activeElement).toBe(shown);
    } else {
      // declined: the palette stays as it was, says so, and the focus is back on the action that asked
      expect(screen.queryByRole("textbox", { name: "Rewrite result" })).toBeNull();
      expect(screen.getByRole("status").textContent).toBe("Not sent.");
      expect(document.activeElement).toBe(screen.getByRole("button", { name: "Rewrite" }));
    }
    expect(hides()).toBe(0);
  });

  it("a question left open when the palette opens again is put away, and its text is never sent", async () => {
    mockBridge.handle("run_ai_action", "ok");
    await renderOverlay();
    await openPalette("a".repeat(100_001));
    await click("Rewrite");
    expect(screen.getByRole("dialog", { name: "Tavimore" })).toBeTruthy();
    await openPalette("short");
    expect(screen.queryByRole("dialog", { name: "Tavimore" })).toBeNull();
    expect(field().value).toBe("short");
    expect(mockBridge.callsOf("run_ai_action")).toEqual([]);
  });

  it("Esc closes the picker first, then the overlay; the hidden event empties the window", async () => {
    await renderOverlay({ compactMiniPalette: false });
    await openPalette("text");
    await click("Choose translation language");
    await escape();
    expect(screen.getByRole("button", { name: "Rewrite" })).toBeTruthy();
    expect(hides()).toBe(0);
    await escape();
    expect(hides()).toBe(1);
    await deliver("inline-overlay-hidden");
    expect(document.querySelector(".inlinePalette")).toBeNull();
  });

  it.each(["Escape", "Close"])("%s while a run works closes the palette and ends its request", async (how) => {
    mockBridge.handle("run_ai_action", () => new Promise(() => {})).handle("cancel_ai_action", null);
    await renderOverlay();
    await openPalette("text");
    await click("Rewrite");
    const resultClose = () => within(document.querySelector(".inlineResultButtons") as HTMLElement).getByRole("button", { name: "Close" });
    if (how === "Escape") await escape();
    else await act(async () => void fireEvent.click(resultClose()));
    const [run] = mockBridge.callsOf("run_ai_action");
    expect(mockBridge.callsOf("cancel_ai_action")).toEqual([{ requestId: run.requestId }]);
    expect(hides()).toBe(1);
  });

  it("closes after 45 s without input, not while a run works, and input restarts the wait", async () => {
    let finish: (value: string) => void = () => {};
    mockBridge.handle("run_ai_action", () => new Promise((resolve) => (finish = resolve)));
    await renderOverlay();
    await openPalette("text");
    await advance(44_000);
    expect(hides()).toBe(0);
    await act(async () => void fireEvent.pointerMove(window));
    await advance(44_000);
    expect(hides()).toBe(0);
    await deliver("inline-overlay-raised");
    await advance(44_000);
    expect(hides()).toBe(0);
    await click("Rewrite");
    await advance(100_000);
    expect(hides()).toBe(0);
    await act(async () => finish("done"));
    await advance(45_000);
    expect(hides()).toBe(1);
  });
});

describe("inline icon", () => {
  const detect = (x = 500, y = 400) => deliver("selection-detected", { x, y });

  it("shows the hint with the first icon only, then hides it after 4 s and the icon after 8 s", async () => {
    await renderOverlay({ inlineActionIcon: "robot", inlineShortcut: "" });
    await detect();
    expect(mockBridge.callsOf("inline_overlay_show_icon")).toEqual([{ x: 500, y: 400, icon: "robot", hint: true }]);
    expect(screen.getByText("Click for AI actions · Alt+Shift+V")).toBeTruthy();
    expect(localStorage.getItem(storageKeys.hasSeenAutoShowTip)).toBe("true");
    await advance(4_000);
    expect(screen.queryByText(/Click for AI actions/)).toBeNull();
    await detect(10, 10);
    expect(mockBridge.callsOf("inline_overlay_show_icon")[1]).toMatchObject({ hint: false });
    await advance(7_999);
    expect(hides()).toBe(0);
    await advance(1);
    expect(hides()).toBe(1);
    expect(document.querySelector(".inlineIconWrap")).toBeNull();
  });

  it("keeps the icon on the screen and ignores detections while the palette is open", async () => {
    await renderOverlay();
    await detect(-40, 1e9);
    const [shown] = mockBridge.callsOf("inline_overlay_show_icon");
    expect(shown.x).toBe(0);
    expect(shown.y).toBe(Math.round((window.screen.availHeight - 52) * (window.devicePixelRatio || 1)));
    await openPalette("text");
    await detect();
    expect(mockBridge.callsOf("inline_overlay_show_icon")).toHaveLength(1);
    expect(document.querySelector(".inlinePalette")).not.toBeNull();
  });

  it("goes back to hidden when the icon cannot be shown", async () => {
    await renderOverlay();
    mockBridge.fail("inline_overlay_show_icon", "no monitor");
    await detect();
    expect(document.querySelector(".inlineIconWrap")).toBeNull();
  });

  const press = (button: Element, moves: [number, number][]) =>
    act(async () => {
      fireEvent.pointerDown(button, { button: 0, screenX: 100, screenY: 100, pointerId: 1 });
      for (const [x, y] of moves) fireEvent.pointerMove(button, { screenX: x, screenY: y, pointerId: 1 });
      const [x, y] = moves.at(-1) ?? [100, 100];
      fireEvent.pointerUp(button, { button: 0, screenX: x, screenY: y, pointerId: 1 });
    });

  it("opens the palette on a press that moves 4 px or less", async () => {
    mockBridge.handle("capture_selection_for_click", "picked text");
    await renderOverlay({ inlineActionIcon: "star" });
    await detect();
    await press(screen.getByRole("button", { name: "Open Tavimore actions" }), [[103, 102], [104, 100]]);
    expect(mockBridge.callsOf("inline_drag_to")).toEqual([]);
    expect(mockBridge.callsOf("inline_overlay_swap_to_palette")).toEqual([{ selection: "picked text", icon: "star" }]);
    await advance(8_000);
    expect(hides()).toBe(0);
  });

  it("moves the window on a press that moves farther, in physical pixels", async () => {
    mockBridge.handle("capture_selection_for_click", "picked text");
    await renderOverlay();
    await detect();
    await press(screen.getByRole("button", { name: "Open Tavimore actions" }), [[110, 100], [130, 90]]);
    const r = window.devicePixelRatio || 1;
    expect(mockBridge.callsOf("inline_drag_begin")).toHaveLength(1);
    expect(mockBridge.callsOf("inline_drag_to")).toEqual([
      { dx: Math.round(10 * r), dy: 0 },
      { dx: Math.round(30 * r), dy: Math.round(-10 * r) },
    ]);
    expect(mockBridge.callsOf("inline_drag_note_end")).toHaveLength(1);
    expect(mockBridge.callsOf("capture_selection_for_click")).toEqual([]);
  });

  it.each<[string, unknown, string | null]>([
    ["only whitespace", "  \n ", null],
    ["a failed capture", undefined, null],
    ["a failed swap", "text", "swap failed"],
  ])("closes the overlay after a click with %s", async (_name, captured, swapError) => {
    if (captured === undefined) mockBridge.fail("capture_selection_for_click", "no selection");
    else mockBridge.handle("capture_selection_for_click", captured);
    await renderOverlay();
    if (swapError) mockBridge.fail("inline_overlay_swap_to_palette", swapError);
    await detect();
    await press(screen.getByRole("button", { name: "Open Tavimore actions" }), []);
    expect(hides()).toBe(1);
    expect(document.querySelector(".inlineIconWrap, .inlinePalette")).toBeNull();
  });

  it.each([
    ["the dismiss button", () => click("Dismiss icon")],
    ["Esc", escape],
    ["the window's blur", () => act(async () => void window.dispatchEvent(new Event("blur")))],
  ])("%s dismisses the icon", async (_name, dismiss) => {
    await renderOverlay();
    await detect();
    await dismiss();
    expect(hides()).toBe(1);
    expect(document.querySelector(".inlineIconWrap")).toBeNull();
    await advance(8_000);
    expect(hides()).toBe(1);
  });

  it("follows the hover events while the icon shows", async () => {
    await renderOverlay();
    await deliver("inline-icon-hover", true);
    await detect();
    const wrap = () => document.querySelector(".inlineIconWrap") as HTMLElement;
    expect(wrap().className).toBe("inlineIconWrap");
    await deliver("inline-icon-hover", true);
    expect(wrap().className).toBe("inlineIconWrap isHovered");
    await deliver("inline-icon-hover", false);
    expect(wrap().className).toBe("inlineIconWrap");
    await act(async () => void fireEvent.pointerEnter(wrap()));
    expect(wrap().className).toBe("inlineIconWrap isHovered");
    await act(async () => void fireEvent.pointerLeave(wrap()));
    // jsdom lays the wrapper out as an empty box at the origin.
    await deliver("inline-icon-mousemove", [10, 10]);
    expect(wrap().className).toBe("inlineIconWrap isHovered");
    await deliver("inline-icon-mousemove", [2, 2]);
    expect(wrap().className).toBe("inlineIconWrap isHovered");
    await deliver("inline-icon-mousemove", [3, 0]);
    expect(wrap().className).toBe("inlineIconWrap");
  });
});

describe("inline palette without a provider", () => {
  // A build without the managed service where the person picked no provider: nothing could answer.
  it.each<[string, string, boolean, string | null]>([
    ["the managed default without the service", "managed", false, null],
    ["the managed service in a build that has it", "managed", true, "Tavimore Managed AI"],
    ["a provider the person picked", "openai", false, "OpenAI"],
  ])("%s: the palette offers the actions only when a provider can answer", async (_case, provider, deployed, badge) => {
    mockBridge.handle("has_managed_deployment", deployed);
    await renderOverlay({ provider, compactMiniPalette: false });
    await openPalette("Please rewrite this");
    expect(document.querySelector(".providerBadge")?.textContent ?? null).toBe(badge);
    const rewrite = screen.queryByRole("button", { name: "Rewrite" });
    // the palette's other status line (a declined long text) is there too, empty
    const setup = screen.queryAllByRole("status").find((status) => status.textContent !== "") ?? null;
    if (badge !== null) {
      expect(rewrite).not.toBeNull();
      expect(setup).toBeNull();
      expect(screen.getByRole("group", { name: "Action display" })).toBeTruthy();
      return;
    }
    expect(rewrite).toBeNull();
    expect(setup?.textContent).toContain("Choose an AI provider to run actions: OpenAI, Anthropic or a local Ollama.");
    // no way to change how actions are drawn while there are none; the window fits the note
    expect(screen.queryByRole("group", { name: "Action display" })).toBeNull();
    expect(lastResize()).toEqual({ width: 432, height: 332 });
    // the field stays, so the text can still be taken to the main window
    expect(field().value).toBe("Please rewrite this");
  });

  it("leads to Settings → AI in the main window and puts itself away", async () => {
    mockBridge.handle("has_managed_deployment", false).handle("show_main_window", null);
    await renderOverlay({ provider: "managed" });
    await openPalette("Please rewrite this");
    const calls = mockBridge.calls.length;
    await click("Open Settings → AI");
    expect(mockBridge.emitted).toEqual([{ event: "open-ai-settings", payload: undefined, target: "main" }]);
    expect(mockBridge.calls.slice(calls).map((call) => call.cmd)).toEqual(["show_main_window", "inline_overlay_hide"]);
    expect(mockBridge.callsOf("run_ai_action")).toEqual([]);
  });
});
