import { defaultSettings } from "../settings/settings";
import type { IgnoredAppEntry } from "../settings/types";
import { historySaveDecision, keepUnchangedEntries, matchesIgnoredApp, parseStoredHistory, pollStatus, withRecentEvent } from "./historyRules";

const settings = { historyEnabled: true, minCopiedTextLength: 10, avoidDuplicates: true };

describe("history save decision", () => {
  it.each([
    ["history off", "a long enough text", { ...settings, historyEnabled: false }, undefined, undefined, { save: false, reason: "history disabled" }],
    ["9 characters with a minimum of 10", "123456789", settings, undefined, undefined, { save: false, reason: "too short (<10)" }],
    ["blanks do not count", "   12345678   ", settings, undefined, undefined, { save: false, reason: "too short (<10)" }],
    ["exactly the minimum", "1234567890", settings, undefined, undefined, { save: true, sensitive: false }],
    ["over 102,400 units", "x".repeat(102_401), settings, undefined, undefined, { save: false, reason: "oversized" }],
    ["exactly 102,400 units", "x".repeat(102_400), settings, undefined, undefined, { save: true, sensitive: false }],
    ["same as the newest entry", "meeting notes here", settings, "meeting notes here", undefined, { save: false, reason: "duplicate" }],
    ["same as the card just loaded", "meeting notes here", settings, "other", "meeting notes here", { save: false, reason: "duplicate" }],
    ["duplicates allowed", "meeting notes here", { ...settings, avoidDuplicates: false }, "meeting notes here", undefined, { save: true, sensitive: false }],
    ["a secret is saved as sensitive", "password: hunter22", settings, undefined, undefined, { save: true, sensitive: true }],
  ])("%s", (_name, text, s, newest, loaded, expected) => {
    expect(historySaveDecision(text, s, newest, loaded)).toEqual(expected);
  });
});

describe("ignored-app match", () => {
  const entry = (name: string, id: string, path: string | null = null): IgnoredAppEntry => ({
    name,
    id,
    path,
    skipHistory: false,
    skipInlineIcon: false,
    iconBase64: null,
  });
  it.each([
    ["same id", { name: "X", id: "keepass", path: "" }, [entry("KeePass", "keepass")], true],
    ["same name, any case", { name: "BITWARDEN", id: "b", path: "" }, [entry("Bitwarden", "x")], true],
    ["same path, any case", { name: "A", id: "a", path: "C:\\Tools\\App.exe" }, [entry("Z", "z", "c:\\tools\\app.exe")], true],
    ["path ends in \\id.exe", { name: "Vault", id: "v", path: "C:\\P\\KeePassXC.exe" }, [entry("Other", "keepassxc")], true],
    ["path ends in /id.exe", { name: "Vault", id: "v", path: "/opt/keepassxc.exe" }, [entry("Other", "keepassxc")], true],
    ["path is id.exe", { name: "Vault", id: "v", path: "keepassxc.exe" }, [entry("Other", "keepassxc")], true],
    ["every long name word in the path", { name: "pm", id: "pm", path: "/usr/lib/1password/1password-desktop" }, [entry("1Password Desktop", "x")], true],
    ["a word missing from the path", { name: "pm", id: "pm", path: "/usr/bin/1password" }, [entry("1Password Desktop", "x")], false],
    ["short words only", { name: "pm", id: "pm", path: "/usr/bin/ab" }, [entry("ab", "x")], false],
    ["no path", { name: "Editor", id: "editor", path: null }, [entry("KeePass", "keepass")], false],
    ["nothing in common", { name: "Editor", id: "gedit", path: "/usr/bin/gedit" }, [entry("KeePass", "keepass")], false],
  ])("%s", (_name, source, entries, expected) => {
    expect(matchesIgnoredApp(source, entries)).toBe(expected);
  });

  it("no source application never matches", () => {
    expect(matchesIgnoredApp(null, defaultSettings.ignoredApps)).toBe(false);
  });
});

describe("poll status and recent events", () => {
  const t = (key: string, o?: Record<string, unknown>) => `${key}${o ? JSON.stringify(o) : ""}`;
  it.each([
    ["kept with a source", "Gedit", { kept: true, reason: null }, 'status.savedFrom{"source":"Gedit"}'],
    ["kept without a source", null, { kept: true, reason: null }, "status.clipboardUpdated"],
    ["skipped with a reason", "Gedit", { kept: false, reason: "duplicate" }, 'status.skippedFrom{"source":"Gedit","reason":" (duplicate)"}'],
    ["skipped without a reason", null, { kept: false, reason: null }, 'status.skipped{"reason":""}'],
    // the front end's own refusal and the back end's, which names the size
    ["too long to keep", "Gedit", { kept: false, reason: "oversized" }, `status.skippedOversized{"limit":"${(102_400).toLocaleString()}"}`],
    ["too long for the database", null, { kept: false, reason: "oversized (5243116 bytes)" }, `status.skippedOversized{"limit":"${(102_400).toLocaleString()}"}`],
  ])("%s", (_name, source, result, expected) => {
    expect(pollStatus(t, source, result)).toBe(expected);
  });

  it("keeps the 8 newest events, newest first", () => {
    let events = withRecentEvent([], "a", true, 1);
    for (let i = 2; i <= 10; i++) events = withRecentEvent(events, `s${i}`, i % 2 === 0, i);
    expect(events).toHaveLength(8);
    expect(events[0]).toMatchObject({ sourceName: "s10", kept: true, at: 10 });
  });

  it.each([
    ["missing", null, []],
    ["not JSON", "{", []],
    ["an object", '{"a":1}', []],
    ["a list", '[{"id":1,"text":"x"}]', [{ id: 1, text: "x" }]],
  ])("stored browser history that is %s", (_name, text, expected) => {
    expect(parseStoredHistory(text)).toEqual(expected);
  });
});

describe("a list read again keeps the entries already shown", () => {
  const entry = (id: number, text = `text ${id}`) => ({ id, text, createdAt: "2025-01-07T09:05:00", sensitive: false, source: "user" });
  const shown = [entry(2), entry(1)];

  it.each([
    ["one new entry on top", [entry(3), entry(2), entry(1)], [false, true, true]],
    ["an entry whose text changed", [entry(2, "edited"), entry(1)], [false, true]],
    ["an entry deleted", [entry(1)], [true]],
  ])("%s: only the new or changed entries are new objects", (_case, next, kept) => {
    const result = keepUnchangedEntries(shown, next);
    expect(result).toEqual(next);
    expect(result.map((e) => shown.includes(e))).toEqual(kept);
  });

  it("hands back the list shown when nothing changed", () => {
    expect(keepUnchangedEntries(shown, [entry(2), entry(1)])).toBe(shown);
  });
});
