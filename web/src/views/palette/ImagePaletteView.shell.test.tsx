import { act, fireEvent, render, screen } from "@testing-library/react";
import { storageKeys } from "../../settings/storage";
import type { AppSettings } from "../../settings/types";
import { mockBridge } from "../../test/mockBridge";
import { ImagePaletteView } from "./ImagePaletteView";

const png = (n: number) => ({ dataUrl: `data:image/png;base64,IMG${n}`, signature: `sig-${n}` });
const actionNames = ["Extract Text", "Describe Image", "Summarize Screenshot"];

function store(settings: Partial<AppSettings>) {
  localStorage.setItem(storageKeys.settings, JSON.stringify(settings));
}

async function renderPalette(settings: Partial<AppSettings> = { provider: "managed" }, image: unknown = png(1)) {
  store(settings);
  mockBridge
    .handle("clipboard_image_preview", () => image)
    .handle("image_palette_resize", null)
    .handle("image_palette_hide", null)
    .handle("warm_managed_ai", null)
    .handle("write_clipboard", null)
    .handle("show_main_window", null)
    .handle("show_capture_overlay_from_palette_command", null);
  const view = render(<ImagePaletteView />);
  await act(async () => {});
  return view;
}

const focusWindow = () => act(async () => void window.dispatchEvent(new Event("focus")));
const actionButtons = () => actionNames.map((name) => screen.getByRole("button", { name }) as HTMLButtonElement);

describe("image palette in the desktop shell", () => {
  it("shows the clipboard thumbnail and three enabled actions with their hints", async () => {
    await renderPalette();
    expect(screen.getByRole("dialog", { name: "Tavimore image actions" })).toBeTruthy();
    expect((screen.getByAltText("Captured image preview") as HTMLImageElement).src).toBe(png(1).dataUrl);
    expect(actionButtons().map((b) => [b.disabled, b.getAttribute("data-tip")])).toEqual([
      [false, "Extract Text — OCR the image"],
      [false, "Describe Image — Caption it"],
      [false, "Summarize Screenshot — What it shows"],
    ]);
    expect(screen.queryByText(/Add an API key/)).toBeNull();
    expect(mockBridge.callsOf("image_palette_resize")[0]).toMatchObject({ width: 340 });
  });

  it.each<[string, boolean | "fail", boolean]>([
    ["anthropic", true, false],
    ["mock", true, false],
    ["openai", false, false],
    ["openai", "fail", false],
    ["openai", true, true],
    ["ollama", false, true],
    ["managed", false, true],
  ])("provider %s with key answer %s: enabled %s", async (provider, key, enabled) => {
    if (key === "fail") mockBridge.fail("has_api_key", "keyring locked");
    else mockBridge.handle("has_api_key", key);
    await renderPalette({ provider });
    expect(actionButtons().every((b) => b.disabled === !enabled)).toBe(true);
    expect(screen.queryByText("Add an API key for this provider in Settings to use image actions.") !== null).toBe(!enabled);
    expect(mockBridge.callsOf("has_api_key")).toEqual(provider === "openai" ? [{ provider: "openai" }] : []);
  });

  it("enables the actions once a key was stored and any focus arrives", async () => {
    let stored = false;
    mockBridge.handle("has_api_key", () => stored);
    await renderPalette({ provider: "openai" });
    expect(actionButtons()[0].disabled).toBe(true);
    stored = true;
    await focusWindow();
    expect(actionButtons()[0].disabled).toBe(false);
  });

  it("runs an action, shows the answer, copies it and hides", async () => {
    mockBridge.handle("run_image_ai_action", { result: "Quarterly numbers", thumbnailDataUrl: "data:x" });
    await renderPalette({ provider: "ollama", model: "llava" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Describe Image" })));
    expect(mockBridge.callsOf("run_image_ai_action")).toEqual([
      { action: "describe_image", settings: { provider: "ollama", model: "llava", translateTo: "English", ollamaBaseUrl: "http://localhost:11434" } },
    ]);
    expect(screen.getByText("Quarterly numbers").className).toBe("imagePaletteResultText");
    expect(screen.queryByRole("button", { name: "Extract Text" })).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy" })));
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "Quarterly numbers" }]);
    expect(mockBridge.callsOf("image_palette_hide")).toHaveLength(1);
  });

  it("shows a failed action's text with only Close", async () => {
    mockBridge.fail("run_image_ai_action", "No image on the clipboard");
    await renderPalette();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Extract Text" })));
    expect(screen.getByText("No image on the clipboard")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Copy" })).toBeNull();
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Close" }).at(-1)!));
    expect(mockBridge.callsOf("image_palette_hide")).toHaveLength(1);
  });

  it("refuses a run over the daily cap without a request", async () => {
    mockBridge.handle("has_api_key", true).handle("get_ai_usage", { requests: 3, inputTokens: 600, outputTokens: 400 });
    await renderPalette({ provider: "openai", dailyTokenCap: 1000 });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Extract Text" })));
    expect(screen.getByText(/^Daily token cap reached/)).toBeTruthy();
    expect(mockBridge.callsOf("run_image_ai_action")).toEqual([]);
  });

  it("keeps the answer for the same image and clears it for a new one", async () => {
    let image: unknown = png(1);
    mockBridge.handle("run_image_ai_action", { result: "first answer", thumbnailDataUrl: "" });
    await renderPalette();
    mockBridge.handle("clipboard_image_preview", () => image);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Extract Text" })));
    await focusWindow();
    expect(screen.getByText("first answer")).toBeTruthy();
    image = null;
    await focusWindow();
    expect(screen.getByText("first answer")).toBeTruthy();
    expect(screen.queryByAltText("Captured image preview")).toBeNull();
    image = png(2);
    await focusWindow();
    expect(screen.queryByText("first answer")).toBeNull();
    expect((screen.getByAltText("Captured image preview") as HTMLImageElement).src).toBe(png(2).dataUrl);
  });

  it("a failed preview drops the thumbnail but keeps the answer", async () => {
    mockBridge.handle("run_image_ai_action", { result: "kept", thumbnailDataUrl: "" });
    await renderPalette();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Extract Text" })));
    mockBridge.fail("clipboard_image_preview", "clipboard busy");
    await focusWindow();
    expect(screen.queryByAltText("Captured image preview")).toBeNull();
    expect(screen.getByText("kept")).toBeTruthy();
  });

  it.each([
    ["Take a screenshot", "show_capture_overlay_from_palette_command"],
    ["Open in Tavimore", "show_main_window"],
  ])("%s calls %s, then hides", async (name, cmd) => {
    await renderPalette();
    await act(async () => fireEvent.click(screen.getByRole("button", { name })));
    const order = mockBridge.calls.map((c) => c.cmd).filter((c) => c === cmd || c === "image_palette_hide");
    expect(order).toEqual([cmd, "image_palette_hide"]);
  });

  it("hides on Esc and on the header's close button, ignoring failures", async () => {
    await renderPalette();
    mockBridge.fail("image_palette_hide", "window missing");
    await act(async () => void fireEvent.keyDown(window, { key: "Escape" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Close" })));
    expect(mockBridge.callsOf("image_palette_hide")).toHaveLength(2);
  });

  it("shows three icon-only buttons in icon density and stores the choice", async () => {
    await renderPalette({ provider: "managed", paletteActionDisplay: "icon" });
    const row = document.querySelector(".imageActionRow") as HTMLElement;
    expect(row.getAttribute("data-density")).toBe("icon");
    expect(row.querySelectorAll("button")).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Labels" }));
    expect(row.getAttribute("data-density")).toBe("label");
    expect(JSON.parse(localStorage.getItem(storageKeys.settings) ?? "{}").paletteActionDisplay).toBe("label");
  });

  it("measures again when the thumbnail has loaded", async () => {
    await renderPalette();
    const before = mockBridge.callsOf("image_palette_resize").length;
    fireEvent.load(screen.getByAltText("Captured image preview"));
    expect(mockBridge.callsOf("image_palette_resize")).toHaveLength(before + 1);
  });

  it("applies the stored theme on refresh", async () => {
    await renderPalette({ provider: "managed", theme: "dark", colorTheme: "slate" });
    expect(document.documentElement.getAttribute("data-palette")).toBe("slate");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});
