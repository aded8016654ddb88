import { act, fireEvent, render, screen } from "@testing-library/react";
import { storageKeys } from "../../settings/storage";
import type { AppSettings } from "../../settings/types";
import { mockBridge } from "../../test/mockBridge";
import { VoicePillView } from "./VoicePillView";

const clip = { audioBase64: "UklGRg==", mime: "audio/wav", durationSecs: 7 };
const quiet = [
  "voice_start_recording",
  "voice_pause_recording",
  "voice_resume_recording",
  "voice_cancel_recording",
  "voice_set_size",
  "save_history",
  "write_clipboard",
  "warm_managed_ai",
  "plugin:window|hide",
];

async function renderPill(settings: Partial<AppSettings> = { provider: "openai", dailyTokenCap: 0 }) {
  localStorage.setItem(storageKeys.settings, JSON.stringify(settings));
  for (const cmd of quiet) mockBridge.handle(cmd, null);
  mockBridge.handle("voice_recording_active", true).handle("voice_stop_recording", clip);
  const view = render(<VoicePillView />);
  await flush();
  return view;
}

const flush = () => act(async () => {});
const click = (name: string | RegExp) => act(async () => void fireEvent.click(screen.getByRole("button", { name })));
const tick = (seconds: number) =>
  act(async () => {
    for (let i = 0; i < seconds; i++) await vi.advanceTimersByTimeAsync(1_000);
  });
const escape = () => act(async () => void fireEvent.keyDown(window, { key: "Escape" }));
const clock = () => document.querySelector(".voiceTimer")?.textContent;

async function toResult(transcript = "hello from the mic") {
  mockBridge.handle("run_audio_transcription", transcript);
  await click("Record voice note");
  await tick(3);
  await click("Stop");
  await click("Transcribe");
}

async function toResultFromExpanded(transcript: string) {
  mockBridge.handle("run_audio_transcription", transcript);
  await click("Record voice note");
  await click("Stop");
  await click("Transcribe");
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("voice pill in the desktop shell", () => {
  it.each([
    ["openai", true],
    ["managed", true],
    ["anthropic", false],
    ["ollama", false],
    ["mock", false],
  ])("provider %s can record: %s", async (provider, can) => {
    await renderPill({ provider });
    expect(screen.queryByRole("button", { name: "Record voice note" }) !== null).toBe(can);
    expect(screen.queryByText("Voice needs OpenAI or Tavimore Managed AI") !== null).toBe(!can);
  });

  it.each([
    ["managed", false, "Voice needs OpenAI. Choose it in Settings → AI."],
    ["anthropic", false, "Voice needs OpenAI. Choose it in Settings → AI."],
    ["openai", true, undefined],
  ])("in a build without a managed deployment, %s offers no hosted provider (can record: %s)", async (provider, can, text) => {
    mockBridge.handle("has_managed_deployment", false);
    await renderPill({ provider });
    expect(screen.queryByRole("button", { name: "Record voice note" }) !== null).toBe(can);
    expect(document.body.textContent).not.toContain("Tavimore Managed AI");
    if (text) expect(screen.getByText(text)).toBeTruthy();
  });

  it("counts while recording, stands still while paused, and stops by itself at 60 s", async () => {
    await renderPill();
    await click("Record voice note");
    expect(mockBridge.callsOf("voice_start_recording")).toHaveLength(1);
    await tick(30);
    expect(clock()).toBe("00:30");
    await click("Pause");
    await tick(300);
    expect(clock()).toBe("00:30");
    expect(screen.getByText("Paused")).toBeTruthy();
    await click("Resume");
    await tick(29);
    expect(screen.getByRole("progressbar", { name: "Recording progress" }).getAttribute("aria-valuenow")).toBe("98");
    expect(mockBridge.callsOf("voice_stop_recording")).toHaveLength(0);
    await tick(1);
    expect(mockBridge.callsOf("voice_stop_recording")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Play clip" })).toBeTruthy();
    expect(clock()).toBe("00:07");
    expect(mockBridge.calls.map((c) => c.cmd)).toEqual(expect.arrayContaining(["voice_pause_recording", "voice_resume_recording"]));
  });

  it("shows a failed start in the idle state and clears it on the next try", async () => {
    await renderPill();
    mockBridge.fail("voice_start_recording", "No microphone found");
    await click("Record voice note");
    expect(screen.getByRole("alert").textContent).toBe("No microphone found");
    mockBridge.handle("voice_start_recording", null);
    await click("Record voice note");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Recording")).toBeTruthy();
  });

  it("shows a failed stop in the review, where transcribing is not possible without a clip", async () => {
    await renderPill();
    mockBridge.fail("voice_stop_recording", "recorder failed");
    await click("Record voice note");
    await click("Stop");
    expect(screen.getByRole("alert").textContent).toBe("recorder failed");
    expect((screen.getByRole("button", { name: "Transcribe" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Re-record" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("drops the answer of a stop that was overtaken by Re-record", async () => {
    await renderPill();
    let answer: (value: unknown) => void = () => {};
    mockBridge.handle("voice_stop_recording", () => new Promise((resolve) => (answer = resolve)));
    await click("Record voice note");
    await click("Stop");
    await click("Re-record");
    expect(mockBridge.callsOf("voice_cancel_recording")).toHaveLength(1);
    await act(async () => answer(clip));
    expect(screen.getByRole("button", { name: "Record voice note" })).toBeTruthy();
    mockBridge.handle("voice_stop_recording", () => new Promise(() => {}));
    await click("Record voice note");
    await click("Stop");
    expect(clock()).toBe("00:00");
    expect((screen.getByRole("button", { name: "Transcribe" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("transcribes the clip, saves it to the history as a voice note, and reports a failure in the review", async () => {
    await renderPill({ provider: "openai", maxHistoryItems: 33 });
    mockBridge.fail("run_audio_transcription", "Transcription failed: 401");
    await click("Record voice note");
    await click("Stop");
    await click("Transcribe");
    expect(screen.getByRole("alert").textContent).toBe("Transcription failed: 401");
    mockBridge.handle("run_audio_transcription", "Buy milk");
    await click("Transcribe");
    expect(screen.getByText("Transcript ready")).toBeTruthy();
    expect(screen.getByText("Buy milk").className).toBe("voiceResultBox");
    const [call] = mockBridge.callsOf("run_audio_transcription");
    expect(call).toMatchObject({ audioBase64: clip.audioBase64, mimeType: "audio/wav", language: null });
    expect((call.settings as AppSettings).provider).toBe("openai");
    expect(mockBridge.callsOf("save_history")).toEqual([
      { text: "Buy milk", sensitive: false, ignoredApps: expect.any(Array), maxItems: 33, source: "voice" },
    ]);
  });

  it("rewrites, then translates the rewritten text into a picked language, and goes back to the transcript", async () => {
    await renderPill({ provider: "openai", translateTo: "German", dailyTokenCap: 0 });
    await toResult("teh note");
    mockBridge.handle("run_ai_action", (args) => `${String(args.action)}(${String(args.input)})`);
    await click("Rewrite");
    expect(screen.getByText("rewrite(teh note)")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("Rewrite");
    await click("Choose translation language");
    const german = screen.getByRole("button", { name: /^German/ });
    expect(german.getAttribute("aria-current")).toBe("true");
    expect(german.textContent).toBe("Germandefault");
    await click("Spanish");
    expect(screen.getByRole("heading").textContent).toBe("Translate · Spanish");
    expect(screen.getByText("translate(rewrite(teh note))")).toBeTruthy();
    const [rewrite, translate] = mockBridge.callsOf("run_ai_action");
    expect(rewrite).toMatchObject({ action: "rewrite", actionLabel: "Rewrite", instruction: expect.stringMatching(/^Fix grammar/) });
    expect((translate.settings as AppSettings).translateTo).toBe("Spanish");
    await click("Back to transcript");
    expect(screen.getByText("teh note")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("Transcript ready");
    expect(screen.queryByRole("button", { name: "Back to transcript" })).toBeNull();
  });

  it("keeps the previous text and shows the error of a failed action, or of the daily cap", async () => {
    await renderPill({ provider: "openai", dailyTokenCap: 1000 });
    mockBridge.handle("get_ai_usage", { requests: 1, inputTokens: 10, outputTokens: 10 });
    await toResult("kept text");
    mockBridge.fail("run_ai_action", "OpenAI error 500");
    await click("Rewrite");
    expect(screen.getByRole("alert").textContent).toBe("OpenAI error 500");
    expect(screen.getByText("kept text")).toBeTruthy();
    mockBridge.handle("get_ai_usage", { requests: 1, inputTokens: 1000, outputTokens: 0 });
    await click("Translate");
    expect(screen.getByRole("alert").textContent).toMatch(/^Daily token cap reached/);
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(1);
  });

  it("keeps the copy confirmation until 1.5 s after the first copy", async () => {
    await renderPill();
    await toResult("copy me");
    await click("Copy");
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "copy me" }]);
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1_000)));
    await click("Copied");
    await act(async () => void (await vi.advanceTimersByTimeAsync(500)));
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
  });

  it("shows no confirmation when the copy fails", async () => {
    await renderPill();
    await toResult("copy me");
    mockBridge.fail("write_clipboard", "clipboard busy");
    await click("Copy");
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
  });

  it("Esc closes the picker, then collapses, then hides; the next showing is expanded and idle", async () => {
    await renderPill();
    await toResult();
    await click("Choose translation language");
    await escape();
    expect(screen.getByRole("button", { name: "Rewrite" })).toBeTruthy();
    await escape();
    expect(document.querySelector(".voicePillCollapsed")).not.toBeNull();
    expect(mockBridge.callsOf("voice_cancel_recording")).toHaveLength(1);
    await escape();
    expect(mockBridge.callsOf("plugin:window|hide")).toHaveLength(1);
    expect(document.querySelector(".voicePill")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Record voice note" })).toBeTruthy();
  });

  it("the collapsed pill's body expands without recording", async () => {
    await renderPill();
    await click("Minimize");
    await click("Record voice note");
    expect(document.querySelector(".voicePill")).not.toBeNull();
    expect(mockBridge.callsOf("voice_start_recording")).toHaveLength(0);
  });

  it("returns to idle when the recording was ended outside the pill", async () => {
    await renderPill();
    await click("Record voice note");
    await tick(2);
    expect(mockBridge.callsOf("voice_recording_active").length).toBeGreaterThan(0);
    mockBridge.handle("voice_recording_active", false);
    await tick(1);
    expect(screen.getByRole("button", { name: "Record voice note" })).toBeTruthy();
    await tick(3);
    expect(clock()).toBeUndefined();
  });

  it.each([
    ["voice-summon", true],
    ["voice-expand", false],
  ])("%s resets a collapsed pill; a recording is cancelled only on summon", async (event, cancels) => {
    await renderPill();
    await click("Minimize");
    const cancelsBefore = mockBridge.callsOf("voice_cancel_recording").length;
    await act(async () => mockBridge.deliver(event, null));
    expect(document.querySelector(".voicePill")).not.toBeNull();
    expect(mockBridge.callsOf("voice_cancel_recording").length - cancelsBefore).toBe(cancels ? 1 : 0);
  });

  it.each(["voice-summon", "voice-expand"])("%s takes the provider the main window stored since the pill started", async (event) => {
    await renderPill({ provider: "anthropic" });
    expect(screen.getByText("Voice needs OpenAI or Tavimore Managed AI")).toBeTruthy();
    localStorage.setItem(storageKeys.settings, JSON.stringify({ provider: "openai", dailyTokenCap: 0 }));
    await act(async () => mockBridge.deliver(event, null));
    expect(screen.getByText("OpenAI")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Record voice note" })).toBeTruthy();
  });

  it("voice-expand leaves an expanded pill as it is; voice-summon resets it", async () => {
    await renderPill();
    await click("Record voice note");
    await act(async () => mockBridge.deliver("voice-expand", null));
    expect(screen.getByText("Recording")).toBeTruthy();
    await act(async () => mockBridge.deliver("voice-summon", null));
    expect(screen.getByRole("button", { name: "Record voice note" })).toBeTruthy();
  });

  it("asks for the expanded width, and for at least 180 when collapsed", async () => {
    await renderPill();
    await act(async () => void (await vi.advanceTimersByTimeAsync(50)));
    expect(mockBridge.callsOf("voice_set_size").at(-1)).toMatchObject({ width: 400 });
    await click("Minimize");
    await act(async () => void (await vi.advanceTimersByTimeAsync(50)));
    expect(mockBridge.callsOf("voice_set_size").at(-1)).toMatchObject({ width: 180 });
  });

  it("plays the clip from its bytes, pauses it, and rewinds it when leaving the review", async () => {
    const createObjectURL = vi.fn((_blob: Blob) => "blob:clip-1");
    const revokeObjectURL = vi.fn();
    Object.assign(URL, { createObjectURL, revokeObjectURL });
    const play = vi.spyOn(HTMLMediaElement.prototype, "play").mockResolvedValue(undefined);
    const pause = vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
    await renderPill();
    await click("Record voice note");
    await click("Stop");
    await click("Play clip");
    const blob = createObjectURL.mock.calls[0][0];
    expect(blob.type).toBe("audio/wav");
    expect(blob.size).toBe(4);
    await click("Pause playback");
    expect(pause).toHaveBeenCalled();
    await click("Play clip");
    expect(createObjectURL).toHaveBeenCalledTimes(1);
    const audio = play.mock.contexts[0] as HTMLAudioElement;
    await act(async () => void audio.dispatchEvent(new Event("ended")));
    expect(screen.getByRole("button", { name: "Play clip" })).toBeTruthy();
    play.mockRejectedValueOnce(new Error("NotAllowedError"));
    await click("Play clip");
    expect(screen.getByRole("button", { name: "Play clip" })).toBeTruthy();
    await click("Re-record");
    expect(revokeObjectURL).toHaveBeenCalledWith("blob:clip-1");
    play.mockRestore();
    pause.mockRestore();
  });

  it("drops a rewrite that answers after New note", async () => {
    let answer: (value: string) => void = () => {};
    await renderPill();
    await toResult("first note");
    mockBridge.handle("run_ai_action", () => new Promise((resolve) => (answer = resolve)));
    await click("Rewrite");
    expect((screen.getByRole("button", { name: "New note" }) as HTMLButtonElement).disabled).toBe(true);
    await escape();
    await click("Record voice note");
    await toResultFromExpanded("second note");
    await act(async () => answer("late rewrite"));
    expect(screen.getByText("second note")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("Transcript ready");
  });
});
