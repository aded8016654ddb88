import type { TFunction } from "i18next";
import { builtinActions } from "../../catalogues/actions";

export type VoicePhase = "idle" | "recording" | "paused" | "review" | "transcribing" | "result";
export type VoiceEventType = "RESET" | "RECORD" | "PAUSE" | "RESUME" | "STOP" | "CAP_REACHED" | "TRANSCRIBE" | "DONE" | "FAIL" | "NEW";

const transitions: Readonly<Record<VoicePhase, Partial<Record<VoiceEventType, VoicePhase>>>> = {
  idle: { RECORD: "recording" },
  recording: { PAUSE: "paused", STOP: "review", CAP_REACHED: "review" },
  paused: { RESUME: "recording", STOP: "review", CAP_REACHED: "review" },
  review: { TRANSCRIBE: "transcribing", NEW: "idle" },
  transcribing: { DONE: "result", FAIL: "review" },
  result: { NEW: "idle" },
};

/** Any pair without a transition leaves the phase as it is. */
export function voicePhaseReducer(phase: VoicePhase, event: { type: VoiceEventType }): VoicePhase {
  if (event.type === "RESET") return "idle";
  return transitions[phase][event.type] ?? phase;
}

export const voiceLimitSeconds = 60;

/** Whole seconds as mm:ss. */
export function formatClock(seconds: number): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}


/** The follow-up actions and the catalogue entries whose texts and icons they use. */
export const voiceResultActions = [
  { id: "rewrite", entry: "fix_grammar" },
  { id: "translate", entry: "translate" },
] as const;
export type VoiceAction = (typeof voiceResultActions)[number]["id"];

export function voiceActionEntry(action: VoiceAction): string {
  return voiceResultActions.find((a) => a.id === action)?.entry ?? action;
}

const expandedWidth = 400;
const windowMargin = 24;
const collapsedBorder = 4;
const minCollapsedWidth = 180;
const maxCollapsedWidth = 560;
const maxHeight = 480;

/** The window size asked for: the pill plus its margin, within the pill's bounds. */
export function voicePillSize(collapsed: boolean, naturalWidth: number, scrollHeight: number): { width: number; height: number } {
  const width = collapsed
    ? Math.min(maxCollapsedWidth, Math.max(minCollapsedWidth, naturalWidth + windowMargin + collapsedBorder))
    : expandedWidth;
  return { width, height: Math.min(maxHeight, Math.ceil(scrollHeight) + windowMargin) };
}

/** A catalogue entry's label or instructions in the UI language; the English text where none exists. */
export function catalogueText(t: TFunction, entryId: string, field: "label" | "instructions"): string {
  const entry = builtinActions.find((a) => a.id === entryId);
  return t(`actions.${entryId}.${field}`, { defaultValue: entry?.[field] ?? "" });
}
