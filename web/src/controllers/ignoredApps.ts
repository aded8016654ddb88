import type { AppInfo } from "./historyRules";
import type { IgnoredAppEntry } from "../settings/types";
import type { DialogFilter } from "../wrappers/dialog";

function lastPathComponent(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}

/** What the file dialog offers when browsing for an application: executables, which on Linux carry no
 * extension and may be picked through their desktop entry. */
export function applicationFilter(os: string | undefined): DialogFilter {
  if (os !== "linux") return { name: "Applications", extensions: ["exe"] };
  return {
    name: "Applications",
    extensions: ["desktop"],
    mimeTypes: ["application/x-executable", "application/x-shellscript", "application/x-desktop"],
  };
}

/** An entry for an executable the user picked by path. */
export function ignoredAppFromPath(path: string): IgnoredAppEntry {
  const base = lastPathComponent(path).replace(/\.exe$/i, "");
  return { id: base.toLowerCase(), name: base, path, skipHistory: true, skipInlineIcon: true, iconBase64: null };
}

export function ignoredAppFromInfo(app: AppInfo): IgnoredAppEntry {
  return { name: app.name, id: app.id, path: app.path, skipHistory: true, skipInlineIcon: true, iconBase64: null };
}

export function sortedByName(entries: IgnoredAppEntry[], locale?: string): IgnoredAppEntry[] {
  const collator = new Intl.Collator(locale);
  return [...entries].sort((a, b) => collator.compare(a.name, b.name));
}

/** The list with `entry` in place of any entry of the same id (or, when asked, the same path in any case). */
export function withIgnoredApp(
  entries: readonly IgnoredAppEntry[],
  entry: IgnoredAppEntry,
  replaceSamePath: boolean,
  locale?: string,
): IgnoredAppEntry[] {
  const samePath = (e: IgnoredAppEntry) =>
    replaceSamePath && e.path !== null && entry.path !== null && e.path.toLowerCase() === entry.path.toLowerCase();
  return sortedByName([...entries.filter((e) => e.id !== entry.id && !samePath(e)), entry], locale);
}

/** Executable names the selection watcher skips: entries with a path that suppress the inline icon. */
export function watcherIgnoredNames(entries: readonly IgnoredAppEntry[]): string[] {
  return entries
    .filter((e) => e.skipInlineIcon && e.path)
    .map((e) => lastPathComponent(e.path as string).toLowerCase());
}

export function filterAppsByName(apps: readonly AppInfo[], query: string): AppInfo[] {
  const needle = query.toLowerCase();
  return apps.filter((app) => app.name.toLowerCase().includes(needle));
}
