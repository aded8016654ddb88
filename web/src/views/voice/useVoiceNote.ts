import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../../bridge";
import { looksSensitiveText } from "../../sensitive/sensitive";
import { loadSettings } from "../../settings/settings";
import type { AppSettings } from "../../settings/types";
import { writeWebClipboard } from "../../shared/clipboard";
import { dailyCapPreCheck } from "../../shared/dailyCap";
import { runErrorText } from "../../shared/managedDeployment";
import { offlineSampleResult } from "../../shared/offlineSample";
import { catalogueText, voiceActionEntry, voiceLimitSeconds, voicePhaseReducer, type VoiceAction, type VoiceEventType, type VoicePhase } from "./voicePhase";

export interface VoiceClip {
  base64: string;
  mime: string;
  durationSecs: number;
}

interface StopAnswer {
  audioBase64: string;
  mime: string;
  durationSecs: number;
}

export const sampleTranscript = "This is a sample transcript from the mock voice recorder.";
const copiedMs = 1_500;
const tickMs = 1_000;

interface Playback {
  clip: VoiceClip;
  audio: HTMLAudioElement;
  url: string;
}

function audioFromClip(clip: VoiceClip): Playback {
  const bytes = Uint8Array.from(atob(clip.base64), (c) => c.charCodeAt(0));
  const url = URL.createObjectURL(new Blob([bytes], { type: clip.mime }));
  return { clip, audio: new Audio(url), url };
}

/** One voice note: recording, review, transcription and the follow-up actions. */
export function useVoiceNote() {
  const { t } = useTranslation();
  const [settings, setSettings] = useState<AppSettings>(loadSettings);
  const [phase, setPhase] = useState<VoicePhase>("idle");
  const [elapsed, setElapsed] = useState(0);
  const [clip, setClip] = useState<VoiceClip | null>(null);
  const [playing, setPlaying] = useState(false);
  const [transcript, setTranscript] = useState("");
  const [resultText, setResultText] = useState("");
  const [lastAction, setLastAction] = useState<VoiceAction | null>(null);
  const [translateLanguage, setTranslateLanguage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);

  // Read by callbacks that finish after later renders.
  const phaseRef = useRef(phase);
  const takeRef = useRef(0);
  const elapsedRef = useRef(0);
  const busyRef = useRef(false);
  const playingRef = useRef(false);
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  // The main window owns the settings: the pill takes them afresh each time it is brought up.
  const reloadSettings = useCallback(() => {
    const fresh = loadSettings();
    settingsRef.current = fresh;
    setSettings(fresh);
    return fresh;
  }, []);
  const timerRef = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const copiedTimerRef = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const playbackRef = useRef<Playback | null>(null);

  const send = useCallback((type: VoiceEventType) => {
    phaseRef.current = voicePhaseReducer(phaseRef.current, { type });
    setPhase(phaseRef.current);
  }, []);

  const markPlaying = useCallback((value: boolean) => {
    playingRef.current = value;
    setPlaying(value);
  }, []);

  const setElapsedTo = useCallback((value: number) => {
    elapsedRef.current = value;
    setElapsed(value);
  }, []);

  const stopTimer = useCallback(() => {
    if (timerRef.current !== undefined) clearInterval(timerRef.current);
    timerRef.current = undefined;
  }, []);

  const startTimer = useCallback(() => {
    stopTimer();
    timerRef.current = setInterval(() => setElapsedTo(elapsedRef.current + 1), tickMs);
  }, [setElapsedTo, stopTimer]);

  const rewindPlayback = useCallback(() => {
    const playback = playbackRef.current;
    if (playback) {
      playback.audio.pause();
      playback.audio.currentTime = 0;
    }
    markPlaying(false);
  }, [markPlaying]);

  const releasePlayback = useCallback(() => {
    const playback = playbackRef.current;
    playbackRef.current = null;
    if (playback) {
      playback.audio.pause();
      URL.revokeObjectURL(playback.url);
    }
    markPlaying(false);
  }, [markPlaying]);

  const clearCopied = useCallback(() => {
    if (copiedTimerRef.current !== undefined) clearTimeout(copiedTimerRef.current);
    copiedTimerRef.current = undefined;
    setCopied(false);
  }, []);

  const resetVoiceNote = useCallback(() => {
    takeRef.current += 1;
    stopTimer();
    releasePlayback();
    setClip(null);
    setElapsedTo(0);
    setTranscript("");
    setResultText("");
    setError(null);
    setActionError(null);
    setLastAction(null);
    setTranslateLanguage(null);
    clearCopied();
    busyRef.current = false;
    setBusy(false);
    setPickerOpen(false);
  }, [clearCopied, releasePlayback, setElapsedTo, stopTimer]);

  const cancelRecording = useCallback(() => {
    if (inDesktopShell) invoke("voice_cancel_recording").catch(() => {});
  }, []);

  const record = useCallback(async () => {
    if (phaseRef.current !== "idle") return;
    setError(null);
    setTranscript("");
    setResultText("");
    setElapsedTo(0);
    if (inDesktopShell) {
      try {
        await invoke("voice_start_recording");
      } catch (e) {
        setError(errorText(e));
        return;
      }
    }
    send("RECORD");
    startTimer();
  }, [send, setElapsedTo, startTimer]);

  const pause = useCallback(() => {
    if (phaseRef.current !== "recording") return;
    stopTimer();
    if (inDesktopShell) invoke("voice_pause_recording").catch(() => {});
    send("PAUSE");
  }, [send, stopTimer]);

  const resume = useCallback(() => {
    if (phaseRef.current !== "paused") return;
    if (inDesktopShell) invoke("voice_resume_recording").catch(() => {});
    send("RESUME");
    startTimer();
  }, [send, startTimer]);

  const stop = useCallback(() => {
    if (phaseRef.current !== "recording" && phaseRef.current !== "paused") return;
    stopTimer();
    send("STOP");
    const take = takeRef.current;
    if (!inDesktopShell) {
      setClip({ base64: "", mime: "audio/wav", durationSecs: elapsedRef.current });
      return;
    }
    invoke<StopAnswer>("voice_stop_recording").then(
      (answer) => {
        if (take !== takeRef.current) return;
        setClip({ base64: answer.audioBase64, mime: answer.mime || "audio/wav", durationSecs: answer.durationSecs });
      },
      (e) => {
        if (take === takeRef.current) setError(errorText(e));
      },
    );
  }, [send, stopTimer]);

  // The clock stands still while paused, so a note never holds more than the limit.
  useEffect(() => {
    if ((phase === "recording" || phase === "paused") && elapsed >= voiceLimitSeconds) stop();
  }, [elapsed, phase, stop]);

  // A recording ended outside the pill (the voice shortcut hid it) returns the pill to idle.
  useEffect(() => {
    if (!inDesktopShell || phase !== "recording") return;
    const poll = setInterval(() => {
      const take = takeRef.current;
      invoke<unknown>("voice_recording_active").then(
        (active) => {
          if (active !== false || take !== takeRef.current) return;
          resetVoiceNote();
          send("RESET");
        },
        () => {},
      );
    }, tickMs);
    return () => clearInterval(poll);
  }, [phase, resetVoiceNote, send]);

  const togglePlayback = useCallback(() => {
    if (!clip) return;
    let playback = playbackRef.current;
    if (!playback || playback.clip !== clip) {
      releasePlayback();
      try {
        playback = audioFromClip(clip);
      } catch {
        return;
      }
      playbackRef.current = playback;
      playback.audio.addEventListener("ended", () => markPlaying(false));
    }
    if (playingRef.current) {
      playback.audio.pause();
      markPlaying(false);
      return;
    }
    markPlaying(true);
    try {
      Promise.resolve(playback.audio.play()).catch(() => markPlaying(false));
    } catch {
      markPlaying(false);
    }
  }, [clip, markPlaying, releasePlayback]);

  const transcribe = useCallback(async () => {
    if (phaseRef.current !== "review") return;
    // Without a clip (a failed stop) there is nothing to send and no transcript to make.
    if (inDesktopShell && !clip) return;
    rewindPlayback();
    send("TRANSCRIBE");
    setError(null);
    const take = takeRef.current;
    const current = settingsRef.current;
    let text: string;
    try {
      text = inDesktopShell
        ? await invoke<string>("run_audio_transcription", {
            audioBase64: clip?.base64 ?? "",
            mimeType: clip?.mime ?? "audio/wav",
            settings: current,
            language: null,
          })
        : sampleTranscript;
    } catch (e) {
      if (take !== takeRef.current) return;
      setError(runErrorText(e, t));
      send("FAIL");
      return;
    }
    if (take !== takeRef.current) return;
    setTranscript(text);
    setResultText(text);
    setLastAction(null);
    setActionError(null);
    setTranslateLanguage(null);
    send("DONE");
    if (inDesktopShell) {
      invoke("save_history", {
        text,
        sensitive: looksSensitiveText(text),
        ignoredApps: current.ignoredApps,
        maxItems: current.maxHistoryItems,
        source: "voice",
      }).catch(() => {});
    }
  }, [clip, rewindPlayback, send, t]);

  const startNew = useCallback(() => {
    cancelRecording();
    resetVoiceNote();
    send("NEW");
  }, [cancelRecording, resetVoiceNote, send]);

  const copy = useCallback(async () => {
    if (resultText === "") return;
    rewindPlayback();
    try {
      if (inDesktopShell) await invoke("write_clipboard", { text: resultText });
      else await writeWebClipboard(resultText);
    } catch {
      return;
    }
    setCopied(true);
    // A second copy keeps the first one's deadline.
    if (copiedTimerRef.current !== undefined) return;
    copiedTimerRef.current = setTimeout(() => {
      copiedTimerRef.current = undefined;
      setCopied(false);
    }, copiedMs);
  }, [resultText, rewindPlayback]);

  const runAction = useCallback(
    async (action: VoiceAction, language?: string) => {
      if (busyRef.current) return;
      rewindPlayback();
      const current = settingsRef.current;
      const capText = await dailyCapPreCheck(current);
      if (capText !== undefined) {
        setActionError(capText);
        return;
      }
      const entryId = voiceActionEntry(action);
      const instruction = catalogueText(t, entryId, "instructions");
      const label = catalogueText(t, entryId, "label");
      const take = takeRef.current;
      busyRef.current = true;
      setBusy(true);
      setActionError(null);
      clearCopied();
      const runSettings = language ? { ...current, translateTo: language } : current;
      const input = resultText;
      try {
        const answer = inDesktopShell
          ? await invoke<string>("run_ai_action", { action, input, settings: runSettings, instruction, actionLabel: label })
          : offlineSampleResult(action, input, runSettings);
        // A note reset meanwhile must not receive the old note's answer.
        if (take !== takeRef.current) return;
        setResultText(answer);
        setLastAction(action);
        setTranslateLanguage(action === "translate" ? (language ?? current.translateTo) : null);
      } catch (e) {
        if (take === takeRef.current) setActionError(runErrorText(e, t));
      } finally {
        if (take === takeRef.current) {
          busyRef.current = false;
          setBusy(false);
        }
      }
    },
    [clearCopied, resultText, rewindPlayback, t],
  );

  const backToTranscript = useCallback(() => {
    if (busyRef.current) return;
    rewindPlayback();
    setResultText(transcript);
    setLastAction(null);
    setActionError(null);
    setTranslateLanguage(null);
    clearCopied();
  }, [clearCopied, rewindPlayback, transcript]);

  useEffect(
    () => () => {
      stopTimer();
      releasePlayback();
      if (copiedTimerRef.current !== undefined) clearTimeout(copiedTimerRef.current);
    },
    [releasePlayback, stopTimer],
  );

  return {
    settings,
    setSettings,
    reloadSettings,
    phase,
    elapsed,
    clip,
    playing,
    resultText,
    lastAction,
    translateLanguage,
    error,
    actionError,
    busy,
    copied,
    pickerOpen,
    setPickerOpen,
    send,
    resetVoiceNote,
    cancelRecording,
    record,
    pause,
    resume,
    stop,
    togglePlayback,
    transcribe,
    startNew,
    copy,
    runAction,
    backToTranscript,
  };
}

export type VoiceNote = ReturnType<typeof useVoiceNote>;
