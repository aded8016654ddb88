import { act, render, renderHook, screen } from "@testing-library/react";
import { useState } from "react";
import { defaultSettings } from "../settings/settings";
import type { AppSettings } from "../settings/types";
import { mockBridge } from "../test/mockBridge";
import type { AppInfo, HistoryEntry } from "./historyRules";
import { ActivityStrip } from "../views/main/ActivityStrip";
import { useClipboardImageWatch } from "./useClipboardImageWatch";
import { clipboardPollInterval, useHistoryController } from "./useHistoryController";

const gedit: AppInfo = { name: "Gedit", id: "gedit", path: "/usr/bin/gedit" };
const keepass: AppInfo = { name: "KeePassXC", id: "keepassxc", path: "/usr/bin/keepassxc" };

/** The back end's clipboard and history, as far as the watch sees them. */
function fakeBackEnd() {
  const state = { text: "", sourceApp: null as AppInfo | null, rows: [] as HistoryEntry[], hasImage: false, signature: "img-1" };
  mockBridge
    .handle("read_clipboard_snapshot", () => ({ text: state.text, sourceApp: state.sourceApp }))
    .handle("save_history", (args) => {
      if (args.sensitive) return { kept: false, id: null, reason: "sensitive (not persisted)", rowCount: state.rows.length };
      const row = { id: state.rows.length + 1, text: String(args.text), createdAt: "", sensitive: false, source: String(args.source), kind: "text" as const };
      state.rows.unshift(row);
      return { kept: true, id: row.id, reason: null, rowCount: state.rows.length };
    })
    .handle("list_history", () => [...state.rows])
    .handle("save_screenshot_history", { kept: true, id: 9, reason: null, rowCount: 1 })
    .handle("clipboard_has_image_format", () => state.hasImage)
    .handle("clipboard_image_preview", () => ({ dataUrl: `data:image/png;base64,${state.signature}`, signature: state.signature }))
    .handle("set_panel_open", null)
    .handle("note_clipboard_copy", null);
  return state;
}

function renderWatch(initial: Partial<AppSettings> = {}) {
  return renderHook(() => {
    const [settings, setSettings] = useState<AppSettings>({ ...defaultSettings, ...initial });
    const [input, setInput] = useState("");
    const [result, setResult] = useState("old result");
    const [status, setStatus] = useState("");
    const [panelShown, setPanelShown] = useState(false);
    const image = useClipboardImageWatch(setResult);
    const history = useHistoryController({
      settings,
      input,
      setInput,
      setResult,
      setStatus,
      refreshImage: image.refreshHasClipboardImage,
      showPanel: () => setPanelShown(true),
    });
    return { settings, setSettings, input, setInput, result, status, panelShown, image, history };
  });
}

async function tick() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(clipboardPollInterval);
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("clipboard poll", () => {
  it("saves a new copy once and reports its source", async () => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch();
    backEnd.text = "meeting notes for friday";
    backEnd.sourceApp = gedit;
    await tick();
    await tick();
    expect(mockBridge.callsOf("save_history")).toEqual([
      { text: "meeting notes for friday", sensitive: false, ignoredApps: defaultSettings.ignoredApps, maxItems: 20, source: "user" },
    ]);
    expect(result.current.input).toBe("meeting notes for friday");
    expect(result.current.status).toBe("Saved from Gedit");
    expect(result.current.history.history.map((e) => e.text)).toEqual(["meeting notes for friday"]);
    expect(result.current.history.recentEvents).toMatchObject([{ sourceName: "Gedit", kept: true }]);
  });

  it("ignores a copy from a listed password manager but still starts the clear timer", async () => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch({ clipboardClearSeconds: 30 });
    backEnd.text = "correct horse battery";
    backEnd.sourceApp = keepass;
    await tick();
    expect(mockBridge.callsOf("note_clipboard_copy")).toHaveLength(1);
    expect(mockBridge.callsOf("save_history")).toEqual([]);
    expect(result.current.input).toBe("");
    expect(result.current.status).toBe("Ignored clipboard from KeePassXC.");
    expect(result.current.history.recentEvents).toMatchObject([{ sourceName: "KeePassXC", kept: false }]);
  });

  it.each([
    ["a short copy", { minCopiedTextLength: 10 }, "123456789", "Skipped from Gedit (too short (<10))"],
    ["history off", { historyEnabled: false }, "long enough text here", "Skipped from Gedit (history disabled)"],
  ])("%s is loaded into the input and reported as skipped", async (_name, settings, text, status) => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch(settings);
    backEnd.text = text;
    backEnd.sourceApp = gedit;
    await tick();
    expect(result.current.input).toBe(text);
    expect(result.current.status).toBe(status);
    expect(mockBridge.callsOf("save_history")).toEqual([]);
  });

  it.each([
    ["a kept copy", {}, "meeting notes for friday", gedit, "saved"],
    ["a short copy", { minCopiedTextLength: 10 }, "123456789", gedit, "ignored"],
    ["history off", { historyEnabled: false }, "long enough text here", gedit, "ignored"],
    ["a secret", {}, "password: hunter22", gedit, "ignored"],
    ["an ignored app", {}, "correct horse battery", keepass, "ignored"],
  ])("the activity chip of %s reads %s", async (_name, settings, text, sourceApp, disposition) => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch(settings);
    backEnd.text = text;
    backEnd.sourceApp = sourceApp;
    await tick();
    render(<ActivityStrip events={result.current.history.recentEvents} onClear={() => {}} />);
    expect(screen.getByText(disposition).closest(".activityChip")?.className).toBe(`activityChip ${disposition}`);
    expect(screen.getAllByText(/^(saved|ignored)$/)).toHaveLength(1);
  });

  it("the activity chip of a duplicate that the back end refuses reads ignored", async () => {
    const backEnd = fakeBackEnd();
    mockBridge.handle("save_history", { kept: false, id: null, reason: "duplicate", rowCount: 0 });
    const { result } = renderWatch();
    backEnd.text = "copied twice";
    await tick();
    expect(result.current.status).toBe("Skipped (duplicate)");
    expect(result.current.history.recentEvents).toMatchObject([{ kept: false }]);
  });

  it("sends a secret flagged as sensitive and shows the back end's reason", async () => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch();
    backEnd.text = "password: hunter22";
    await tick();
    expect(mockBridge.callsOf("save_history")[0]).toMatchObject({ sensitive: true });
    expect(result.current.status).toBe("Skipped (sensitive (not persisted))");
  });

  it("does not save the back end's own clipboard writes", async () => {
    const backEnd = fakeBackEnd();
    renderWatch();
    await act(async () => mockBridge.deliver("clipboard-self-write", "restored user text"));
    backEnd.text = "restored user text";
    await tick();
    expect(mockBridge.callsOf("save_history")).toEqual([]);
  });

  it("a text loaded by focus is not saved by the poll afterwards", async () => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch();
    backEnd.text = "copied while focusing";
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
      await vi.advanceTimersByTimeAsync(0);
    });
    vi.restoreAllMocks();
    expect(result.current.input).toBe("copied while focusing");
    expect(result.current.status).toBe("Clipboard loaded");
    await tick();
    expect(mockBridge.callsOf("save_history")).toEqual([]);
    expect(mockBridge.callsOf("set_panel_open")).toContainEqual({ open: true });
  });

  it("a late focus event on a window that has lost the focus again does not swallow the next copy", async () => {
    const backEnd = fakeBackEnd();
    renderWatch();
    backEnd.text = "copied after the panel was put away";
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
      await vi.advanceTimersByTimeAsync(0);
    });
    await tick();
    expect(mockBridge.callsOf("save_history").map((c) => c.text)).toEqual(["copied after the panel was put away"]);
  });

  it("read failures are silent", async () => {
    fakeBackEnd();
    mockBridge.fail("read_clipboard_snapshot", "clipboard error: locked");
    const { result } = renderWatch();
    await tick();
    expect(result.current.status).toBe("");
  });
});

describe("clipboard changes told by the back end", () => {
  async function watched(initial: Partial<AppSettings> = {}) {
    const backEnd = fakeBackEnd();
    mockBridge.handle("watch_clipboard", true);
    const view = renderWatch(initial);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    return { backEnd, ...view };
  }
  const change = (text: string, sourceApp: AppInfo | null = gedit) => mockBridge.deliver("clipboard-changed", { text, sourceApp });

  it("records every copy of a quick burst once, in order, and reads nothing while nothing changes", async () => {
    const { result } = await watched();
    const reads = mockBridge.callsOf("read_clipboard_snapshot").length;
    const copies = Array.from({ length: 20 }, (_, i) => `copied text number ${i + 1}`);
    await act(async () => {
      for (const text of copies) change(text);
      change(copies[19]);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(mockBridge.callsOf("save_history").map((c) => c.text)).toEqual(copies);
    expect(result.current.history.history.map((e) => e.text)).toEqual([...copies].reverse());
    expect(result.current.input).toBe(copies[19]);
    expect(result.current.status).toBe("Saved from Gedit");
    await act(async () => vi.advanceTimersByTimeAsync(clipboardPollInterval * 10));
    expect(mockBridge.callsOf("read_clipboard_snapshot")).toHaveLength(reads);
    expect(mockBridge.callsOf("save_history")).toHaveLength(20);
  });

  it("leaves our own writes, ignored apps and empty texts out as the poll does", async () => {
    const { result } = await watched({ clipboardClearSeconds: 30 });
    await act(async () => {
      mockBridge.deliver("clipboard-self-write", "restored user text");
      change("restored user text");
      change("hunter2-master-password", keepass);
      change("");
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(mockBridge.callsOf("save_history")).toEqual([]);
    expect(result.current.status).toBe("Ignored clipboard from KeePassXC.");
    expect(mockBridge.callsOf("note_clipboard_copy")).toHaveLength(1);
  });

  it("records what was on the clipboard at start once, as the first poll would", async () => {
    const backEnd = fakeBackEnd();
    backEnd.text = "on the clipboard before start";
    mockBridge.handle("watch_clipboard", true);
    renderWatch();
    await act(async () => vi.advanceTimersByTimeAsync(clipboardPollInterval * 3));
    expect(mockBridge.callsOf("save_history").map((c) => c.text)).toEqual(["on the clipboard before start"]);
  });
});

describe("refreshClipboard", () => {
  it.each([
    ["an empty clipboard", "The clipboard contents were not available in the requested format or the clipboard is empty.", "Clipboard is empty or has no text."],
    ["another failure", "clipboard error: busy", "Couldn't read the clipboard."],
  ])("reports %s", async (_name, error, status) => {
    fakeBackEnd();
    mockBridge.fail("read_clipboard_snapshot", error);
    const { result } = renderWatch();
    await act(async () => result.current.history.refreshClipboard());
    expect(result.current.status).toBe(status);
  });
});

describe("back-end events", () => {
  it("a capture refreshes the image, names its size and saves a screenshot entry", async () => {
    const backEnd = fakeBackEnd();
    const { result } = renderWatch();
    backEnd.hasImage = true;
    await act(async () => {
      mockBridge.deliver("capture-complete", { width: 1279.6, height: 720 });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(result.current.status).toBe("Screenshot captured (1280 × 720). Choose an image action.");
    expect(mockBridge.callsOf("save_screenshot_history")).toEqual([{ maxItems: 20, avoidDuplicates: true }]);
    expect(result.current.image.imageThumbnail).toBe("data:image/png;base64,img-1");
  });

  it.each([
    [{ width: 0, height: 10 }],
    [{ width: "800", height: 600 }],
    [null],
  ])("a capture without usable dimensions %j", async (payload) => {
    fakeBackEnd();
    const { result } = renderWatch({ historyEnabled: false });
    await act(async () => mockBridge.deliver("capture-complete", payload));
    expect(result.current.status).toBe("Screenshot captured. Choose an image action.");
    expect(mockBridge.callsOf("save_screenshot_history")).toEqual([]);
  });

  it.each([
    ["grab failed", "Capture failed: grab failed"],
    ["", "Screen capture failed."],
  ])("capture-error %j", async (payload, status) => {
    fakeBackEnd();
    const { result } = renderWatch();
    await act(async () => mockBridge.deliver("capture-error", payload));
    expect(result.current.status).toBe(status);
  });

  it("open-with-selection fills the input and shows the panel; an empty one changes nothing", async () => {
    fakeBackEnd();
    const { result } = renderWatch();
    await act(async () => mockBridge.deliver("open-with-selection", ""));
    expect(result.current.result).toBe("old result");
    await act(async () => mockBridge.deliver("open-with-selection", "selected words"));
    expect(result.current.input).toBe("selected words");
    expect(result.current.result).toBe("");
    expect(result.current.panelShown).toBe(true);
    expect(result.current.status).toBe("Selection received from inline action.");
  });
});

describe("clipboard image watch", () => {
  it("keeps a dismissed preview hidden until a different image arrives", async () => {
    const backEnd = fakeBackEnd();
    backEnd.hasImage = true;
    const { result } = renderWatch();
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(result.current.image.imageThumbnail).toBe("data:image/png;base64,img-1");
    act(() => result.current.image.clearImageSection());
    expect(result.current.image.imageThumbnail).toBeUndefined();
    await act(async () => result.current.image.refreshHasClipboardImage(true));
    expect(result.current.image.imageThumbnail).toBeUndefined();
    backEnd.signature = "img-2";
    await act(async () => result.current.image.refreshHasClipboardImage(true));
    expect(result.current.image.imageThumbnail).toBe("data:image/png;base64,img-2");
    expect(result.current.image.textSectionExpanded).toBe(false);
  });

  it("a failed format query clears the image flag", async () => {
    fakeBackEnd();
    mockBridge.fail("clipboard_has_image_format", "boom");
    const { result } = renderWatch();
    await act(async () => result.current.image.refreshHasClipboardImage(true));
    expect(result.current.image.hasClipboardImage).toBe(false);
  });
});
