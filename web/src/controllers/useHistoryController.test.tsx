import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import { defaultSettings } from "../settings/settings";
import { storageKeys } from "../settings/storage";
import type { AppSettings } from "../settings/types";
import { useClipboardImageWatch } from "./useClipboardImageWatch";
import { useHistoryController } from "./useHistoryController";

function renderWatch(initial: Partial<AppSettings> = {}) {
  return renderHook(() => {
    const [input, setInput] = useState("");
    const [status, setStatus] = useState("");
    const image = useClipboardImageWatch(() => {});
    const history = useHistoryController({
      settings: { ...defaultSettings, ...initial },
      input,
      setInput,
      setResult: () => {},
      setStatus,
      refreshImage: image.refreshHasClipboardImage,
      showPanel: () => {},
    });
    return { input, status, image, history };
  });
}

const storedHistory = () => JSON.parse(localStorage.getItem(storageKeys.history) ?? "[]");

describe("history in a plain browser", () => {
  it("keeps the list in web storage, newest first, cut to the maximum", async () => {
    const { result } = renderWatch({ maxHistoryItems: 20, avoidDuplicates: false });
    for (let i = 0; i < 22; i++) {
      const saved = await act(async () => result.current.history.saveHistory(`clipboard text number ${i}`));
      expect(saved.kept).toBe(true);
    }
    const list = storedHistory();
    expect(list).toHaveLength(20);
    expect(list[0]).toMatchObject({ text: "clipboard text number 21", sensitive: false, source: "user" });
    expect(new Date(list[0].createdAt).toISOString()).toBe(list[0].createdAt);
    expect(result.current.history.history).toHaveLength(20);
  });

  it("never writes a text that looks like a secret to web storage", async () => {
    const { result } = renderWatch();
    const saved = await act(async () => result.current.history.saveHistory("api_key = sk_live_abcdefghijklmnop1234"));
    expect(saved).toMatchObject({ kept: false, reason: "sensitive (not persisted)" });
    expect(localStorage.getItem(storageKeys.history)).toBeNull();
  });

  it("applies the same save rules as in the shell", async () => {
    const { result } = renderWatch();
    await act(async () => result.current.history.saveHistory("the very same text"));
    const again = await act(async () => result.current.history.saveHistory("the very same text"));
    expect(again).toMatchObject({ kept: false, reason: "duplicate", rowCount: 1 });
    const short = await act(async () => result.current.history.saveHistory("short"));
    expect(short.reason).toBe("too short (<10)");
  });

  it("reports a screenshot save as browser-only", async () => {
    const { result } = renderWatch();
    expect(await act(async () => result.current.history.saveScreenshot())).toMatchObject({ kept: false, reason: "browser" });
  });

  it("asks for a user gesture when the browser refuses to read the clipboard", async () => {
    Object.defineProperty(navigator, "clipboard", {
      value: { readText: () => Promise.reject(new Error("denied")) },
      configurable: true,
    });
    const { result } = renderWatch();
    await act(async () => result.current.history.refreshClipboard());
    expect(result.current.status).toBe("Click Refresh — browser needs a user gesture to read the clipboard.");
  });

  it("pretends an image is on the clipboard when web storage says so", async () => {
    localStorage.setItem(storageKeys.mockClipboardImage, "true");
    const { result } = renderWatch();
    await act(async () => result.current.image.refreshHasClipboardImage(true));
    expect(result.current.image.hasClipboardImage).toBe(true);
  });
});
