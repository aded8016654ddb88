import { defaultSettings } from "../settings/settings";
import { mockBridge } from "../test/mockBridge";
import { copyTextWithFallback } from "./clipboard";
import { playCompletionSound } from "./completionSound";
import { dailyCapPreCheck } from "./dailyCap";
import { warmManagedIfDue } from "./warmManaged";

const n = (value: number) => new Intl.NumberFormat().format(value);
const capText = (used: number, cap: number) =>
  `Daily token cap reached (${n(used)} / ${n(cap)}). Increase it in Settings → AI or reset today's stats.`;

describe("dailyCapPreCheck", () => {
  it.each([
    ["openai at the cap", "openai", 1000, { inputTokens: 600, outputTokens: 400 }, capText(1000, 1000)],
    ["openai below the cap", "openai", 1000, { inputTokens: 600, outputTokens: 399 }, undefined],
    ["anthropic over the cap", "anthropic", 10, { inputTokens: 12345, outputTokens: 0 }, capText(12345, 10)],
  ])("%s", async (_name, provider, cap, usage, expected) => {
    mockBridge.handle("get_ai_usage", { requests: 1, ...usage });
    expect(await dailyCapPreCheck({ ...defaultSettings, provider, dailyTokenCap: cap })).toBe(expected);
  });

  it.each([
    ["a cap of 0", "openai", 0],
    ["ollama", "ollama", 10],
    ["managed", "managed", 10],
  ])("does not even ask for usage with %s", async (_name, provider, cap) => {
    expect(await dailyCapPreCheck({ ...defaultSettings, provider, dailyTokenCap: cap })).toBeUndefined();
    expect(mockBridge.calls).toEqual([]);
  });

  it("counts a failed usage query as zero", async () => {
    mockBridge.fail("get_ai_usage", "database error: locked");
    expect(await dailyCapPreCheck({ ...defaultSettings, provider: "openai", dailyTokenCap: 1 })).toBeUndefined();
  });
});

describe("copyTextWithFallback", () => {
  it("uses the back end first", async () => {
    mockBridge.handle("write_clipboard", null);
    await copyTextWithFallback("hi");
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "hi" }]);
  });

  it("falls back to the web clipboard and never fails", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    mockBridge.fail("write_clipboard", "clipboard error: busy");
    await copyTextWithFallback("hi");
    expect(writeText).toHaveBeenCalledWith("hi");
    writeText.mockRejectedValue(new Error("denied"));
    await expect(copyTextWithFallback("again")).resolves.toBeUndefined();
  });
});

describe("warmManagedIfDue", () => {
  it("warms at most once per 90 s, and only for the managed provider", () => {
    mockBridge.handle("warm_managed_ai", null);
    const t0 = 1_000_000;
    warmManagedIfDue("openai", t0);
    warmManagedIfDue("managed", t0);
    warmManagedIfDue("managed", t0 + 30_000);
    warmManagedIfDue("managed", t0 + 89_999);
    warmManagedIfDue("managed", t0 + 91_000);
    expect(mockBridge.callsOf("warm_managed_ai")).toHaveLength(2);
  });
});

describe("playCompletionSound", () => {
  it("reuses one audio element, rewinds it and swallows playback failures", () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, "play").mockRejectedValue(new Error("no output device"));
    playCompletionSound();
    playCompletionSound();
    expect(play).toHaveBeenCalledTimes(2);
    const audio = play.mock.contexts[0] as HTMLAudioElement;
    expect(play.mock.contexts[1]).toBe(audio);
    expect(audio.volume).toBeCloseTo(0.3);
    expect(audio.currentTime).toBe(0);
    expect(audio.src).toMatch(/\/sounds\/complete\.wav$/);
    play.mockRestore();
  });
});
