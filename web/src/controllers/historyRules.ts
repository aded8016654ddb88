import { formatCount } from "../shared/dailyCap";
import { looksSensitiveText } from "../sensitive/sensitive";
import type { AppSettings, IgnoredAppEntry } from "../settings/types";

export interface AppInfo {
  name: string;
  id: string;
  path: string | null;
}

export interface HistoryEntry {
  id: number;
  text: string;
  createdAt: string;
  sensitive: boolean;
  source: string;
  kind?: "text" | "image";
  thumb?: string | null;
  width?: number | null;
  height?: number | null;
}

export interface SaveResult {
  kept: boolean;
  id: number | null;
  reason: string | null;
  rowCount: number;
}

export const maxHistoryTextLength = 102_400;

export type SaveDecision = { save: false; reason: string } | { save: true; sensitive: boolean };

type SaveSettings = Pick<AppSettings, "historyEnabled" | "minCopiedTextLength" | "avoidDuplicates">;

/** The front end's own save rules, in order; the back end applies its rules on top. */
export function historySaveDecision(
  text: string,
  settings: SaveSettings,
  newestText: string | undefined,
  lastLoadedHistoryText: string | undefined,
): SaveDecision {
  if (!settings.historyEnabled) return { save: false, reason: "history disabled" };
  if (text.trim().length < settings.minCopiedTextLength) {
    return { save: false, reason: `too short (<${settings.minCopiedTextLength})` };
  }
  if (text.length > maxHistoryTextLength) return { save: false, reason: "oversized" };
  if (settings.avoidDuplicates && (text === newestText || text === lastLoadedHistoryText)) {
    return { save: false, reason: "duplicate" };
  }
  return { save: true, sensitive: looksSensitiveText(text) };
}

function lower(value: string | null | undefined): string {
  return (value ?? "").toLowerCase();
}

/** Whether the application in front matches any ignored-app entry; the skip flags are not consulted. */
export function matchesIgnoredApp(source: AppInfo | null | undefined, entries: readonly IgnoredAppEntry[]): boolean {
  if (!source) return false;
  const name = lower(source.name);
  const id = lower(source.id);
  const path = lower(source.path);
  return entries.some((entry) => {
    const entryId = lower(entry.id);
    const entryName = lower(entry.name);
    const entryPath = lower(entry.path);
    if (entryId && entryId === id) return true;
    if (entryName && entryName === name) return true;
    if (entryPath && entryPath === path) return true;
    if (entryId && (path.endsWith(`\\${entryId}.exe`) || path.endsWith(`/${entryId}.exe`) || path === `${entryId}.exe`)) {
      return true;
    }
    if (entryName && path) {
      const words = entryName.split(/\s+/).filter((w) => w.length >= 3);
      if (words.length > 0 && words.every((w) => path.includes(w))) return true;
    }
    return false;
  });
}

export interface RecentEvent {
  id: number;
  sourceName: string | null;
  kept: boolean;
  at: number;
}

export const recentEventLimit = 8;

export function withRecentEvent(events: readonly RecentEvent[], sourceName: string | null, kept: boolean, now = Date.now()): RecentEvent[] {
  return [{ id: now + Math.random(), sourceName, kept, at: now }, ...events].slice(0, recentEventLimit);
}

/** The status line after a poll saved or skipped a copy. */
export function pollStatus(
  t: (key: string, options?: Record<string, unknown>) => string,
  sourceName: string | null,
  result: Pick<SaveResult, "kept" | "reason">,
): string {
  if (result.kept) return sourceName ? t("status.savedFrom", { source: sourceName }) : t("status.clipboardUpdated");
  // a copy too long to keep says so in words, not in the reason's shorthand
  if (result.reason?.startsWith("oversized")) return t("status.skippedOversized", { limit: formatCount(maxHistoryTextLength) });
  const reason = result.reason ? ` (${result.reason})` : "";
  return sourceName ? t("status.skippedFrom", { source: sourceName, reason }) : t("status.skipped", { reason });
}

/** The browser-only history list: a JSON array in web storage; anything else reads as empty. */
export function parseStoredHistory(text: string | null): HistoryEntry[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as HistoryEntry[]) : [];
  } catch {
    return [];
  }
}

function sameEntry(a: HistoryEntry, b: HistoryEntry): boolean {
  return (
    a.id === b.id &&
    a.text === b.text &&
    a.createdAt === b.createdAt &&
    a.sensitive === b.sensitive &&
    a.source === b.source &&
    a.kind === b.kind &&
    a.thumb === b.thumb &&
    a.width === b.width &&
    a.height === b.height
  );
}

/**
 * A list read again, with each entry that did not change kept as the object already shown, so that a copy draws
 * its new card and leaves the others be. The previous list itself is kept when nothing changed.
 */
export function keepUnchangedEntries(previous: readonly HistoryEntry[], next: HistoryEntry[]): HistoryEntry[] {
  if (previous.length === 0) return next;
  const known = new Map(previous.map((entry) => [entry.id, entry]));
  const kept = next.map((entry) => {
    const old = known.get(entry.id);
    return old !== undefined && sameEntry(old, entry) ? old : entry;
  });
  const unchanged = kept.length === previous.length && kept.every((entry, i) => entry === previous[i]);
  return unchanged ? (previous as HistoryEntry[]) : kept;
}
