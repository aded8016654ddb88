import type { HistoryEntry } from "../../controllers/historyRules";

/** Cards shown at most, whatever `maxHistoryItems` lists. */
export const historyCardLimit = 20;

export function filterHistory(entries: readonly HistoryEntry[], search: string): HistoryEntry[] {
  const needle = search.toLowerCase();
  if (needle === "") return [...entries];
  return entries.filter((entry) => (entry.text ?? "").toLowerCase().includes(needle));
}

export function historyCards(entries: readonly HistoryEntry[], search: string): HistoryEntry[] {
  return filterHistory(entries, search).slice(0, historyCardLimit);
}

const two = (n: number) => String(n).padStart(2, "0");

function dayMonthYear(date: Date): string {
  return `${two(date.getDate())}-${two(date.getMonth() + 1)}-${date.getFullYear()}`;
}

/** Nearest integer, halves towards positive infinity (-1.5 gives -1). */
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

const relativeSteps: readonly [limit: number, size: number, unit: Intl.RelativeTimeFormatUnit][] = [
  [60, 1, "second"],
  [3_600, 60, "minute"],
  [86_400, 3_600, "hour"],
  [604_800, 86_400, "day"],
];

// Made once: building a formatter costs far more than using one, and every card's time is formatted each drawing.
let relativeFormat: Intl.RelativeTimeFormat | undefined;

function relativeText(date: Date, now: number): string | undefined {
  if (typeof Intl === "undefined" || typeof Intl.RelativeTimeFormat !== "function") return undefined;
  const seconds = (date.getTime() - now) / 1000;
  const step = relativeSteps.find(([limit]) => Math.abs(seconds) < limit);
  if (!step) return date.toLocaleDateString();
  const [, size, unit] = step;
  // adding 0 turns a rounded -0 into 0, which reads "now" rather than "0 seconds ago"
  relativeFormat ??= new Intl.RelativeTimeFormat(undefined, { numeric: "auto" });
  return relativeFormat.format(roundHalfUp(seconds / size) + 0, unit);
}

function shortText(date: Date): string {
  const hours = date.getHours();
  const hour12 = hours % 12 === 0 ? 12 : hours % 12;
  return `${dayMonthYear(date)} ${two(hour12)}:${two(date.getMinutes())} ${hours < 12 ? "AM" : "PM"}`;
}

/** A history entry's `createdAt` in the chosen format; text that is not a date shows as it is. */
export function formatHistoryTimestamp(createdAt: string | null | undefined, format: string, now = Date.now()): string {
  const text = createdAt ?? "";
  const date = new Date(text);
  if (text === "" || Number.isNaN(date.getTime())) return text;
  try {
    switch (format) {
      case "relative":
        return relativeText(date, now) ?? shortText(date);
      case "24h":
        return `${dayMonthYear(date)} ${two(date.getHours())}:${two(date.getMinutes())}`;
      case "long":
        return date.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
      default:
        return shortText(date);
    }
  } catch {
    return text;
  }
}

/** The activity strip's short age of an event (English on purpose: these texts are not translated). */
export function activityAge(at: number, now: number): string {
  const seconds = Math.floor(Math.max(0, now - at) / 1000);
  if (seconds < 5) return "now";
  if (seconds < 60) return `${seconds}s ago`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  return `${Math.floor(minutes / 60)}h ago`;
}
