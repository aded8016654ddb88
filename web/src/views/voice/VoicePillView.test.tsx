import { act, fireEvent, render, screen } from "@testing-library/react";
import { storageKeys } from "../../settings/storage";
import { VoicePillView } from "./VoicePillView";
import { formatClock, voicePhaseReducer, voicePillSize, type VoiceEventType, type VoicePhase } from "./voicePhase";

const click = (name: string | RegExp) => act(async () => void fireEvent.click(screen.getByRole("button", { name })));

describe("voice pill in a plain browser", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("records a placeholder clip, gives the sample transcript, rewrites offline and copies through the page", async () => {
    localStorage.setItem(storageKeys.settings, JSON.stringify({ provider: "managed" }));
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<VoicePillView />);
    await click("Record voice note");
    await act(async () => void (await vi.advanceTimersByTimeAsync(4_000)));
    await click("Stop");
    expect(document.querySelector(".voiceTimer")?.textContent).toBe("00:04");
    await click("Transcribe");
    expect(screen.getByText("This is a sample transcript from the mock voice recorder.")).toBeTruthy();
    await click("Rewrite");
    expect(screen.getByText(/^Rewritten:/).textContent).toBe("Rewritten:\nThis is a sample transcript from the mock voice recorder.");
    await click("Copy");
    expect(writeText).toHaveBeenCalledWith("Rewritten:\nThis is a sample transcript from the mock voice recorder.");
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
  });

  it("minimises and dismisses without the back end", async () => {
    render(<VoicePillView />);
    await act(async () => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(document.querySelector(".voicePillCollapsed")).not.toBeNull();
    await click("Close");
    expect(document.querySelector(".voicePill")).not.toBeNull();
  });
});

describe("voicePhaseReducer", () => {
  const phases: VoicePhase[] = ["idle", "recording", "paused", "review", "transcribing", "result"];
  const events: VoiceEventType[] = ["RESET", "RECORD", "PAUSE", "RESUME", "STOP", "CAP_REACHED", "TRANSCRIBE", "DONE", "FAIL", "NEW"];
  const moves: Record<string, VoicePhase> = {
    "idle RECORD": "recording",
    "recording PAUSE": "paused",
    "recording STOP": "review",
    "recording CAP_REACHED": "review",
    "paused RESUME": "recording",
    "paused STOP": "review",
    "paused CAP_REACHED": "review",
    "review TRANSCRIBE": "transcribing",
    "review NEW": "idle",
    "transcribing DONE": "result",
    "transcribing FAIL": "review",
    "result NEW": "idle",
  };
  it.each(phases.flatMap((p) => events.map((e) => [p, e] as const)))("%s on %s", (phase, type) => {
    const expected = type === "RESET" ? "idle" : (moves[`${phase} ${type}`] ?? phase);
    expect(voicePhaseReducer(phase, { type })).toBe(expected);
  });
});

describe("voice helpers", () => {
  it.each([
    [0, "00:00"],
    [59, "00:59"],
    [60, "01:00"],
    [75, "01:15"],
    [3599, "59:59"],
  ])("formatClock(%d) is %s", (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });

  it.each([
    [false, 0, 300.2, { width: 400, height: 325 }],
    [false, 0, 900, { width: 400, height: 480 }],
    [true, 100, 38, { width: 180, height: 62 }],
    [true, 200, 38, { width: 228, height: 62 }],
    [true, 900, 38, { width: 560, height: 62 }],
  ])("collapsed %s, natural width %d, content %d: %j", (collapsed, natural, scroll, size) => {
    expect(voicePillSize(collapsed, natural, scroll)).toEqual(size);
  });
});
