import type { HistoryEntry } from "../../controllers/historyRules";
import { activityAge, formatHistoryTimestamp, historyCards } from "./historyFormat";

const local = (y: number, mo: number, d: number, h: number, mi: number) => new Date(y, mo - 1, d, h, mi).toISOString();

describe("formatHistoryTimestamp", () => {
  it.each([
    ["24h", local(2025, 1, 7, 9, 5), "07-01-2025 09:05"],
    ["short", local(2025, 1, 7, 9, 5), "07-01-2025 09:05 AM"],
    ["short", local(2025, 3, 5, 0, 7), "05-03-2025 12:07 AM"],
    ["short", local(2025, 3, 5, 14, 7), "05-03-2025 02:07 PM"],
    ["anything else", local(2025, 3, 5, 12, 0), "05-03-2025 12:00 PM"],
    ["24h", "not a date", "not a date"],
    ["short", "", ""],
  ])("%s of %s", (format, createdAt, expected) => {
    expect(formatHistoryTimestamp(createdAt, format)).toBe(expected);
  });

  it("reads an absent value as empty", () => {
    expect(formatHistoryTimestamp(undefined, "relative")).toBe("");
  });

  const now = new Date(2025, 5, 15, 12, 0, 0).getTime();
  const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: "auto" });
  it.each([
    [-90, rtf.format(-1, "minute")],
    [-2, rtf.format(-2, "second")],
    [0, rtf.format(0, "second")],
    [-3 * 3600, rtf.format(-3, "hour")],
    [-86_400, rtf.format(-1, "day")],
  ])("relative, %i seconds", (seconds, expected) => {
    expect(formatHistoryTimestamp(new Date(now + seconds * 1000).toISOString(), "relative", now)).toBe(expected);
  });

  it("shows the date for entries older than a week", () => {
    const old = new Date(now - 8 * 86_400_000);
    expect(formatHistoryTimestamp(old.toISOString(), "relative", now)).toBe(old.toLocaleDateString());
  });

  it("reads 90 seconds ago as one minute ago in English", () => {
    const text = formatHistoryTimestamp(new Date(now - 90_000).toISOString(), "relative", now);
    if (new Intl.RelativeTimeFormat().resolvedOptions().locale.startsWith("en")) expect(text).toBe("1 minute ago");
  });
});

describe("activityAge", () => {
  it.each([
    [4_000, "now"],
    [0, "now"],
    [-5_000, "now"],
    [5_000, "5s ago"],
    [65_000, "1m ago"],
    [2 * 3_600_000, "2h ago"],
  ])("%i ms old reads %s", (age, expected) => {
    expect(activityAge(1_000_000 - age, 1_000_000)).toBe(expected);
  });
});

describe("historyCards", () => {
  const entry = (id: number, text: string): HistoryEntry => ({ id, text, createdAt: "", sensitive: false, source: "user" });

  it("shows at most 20 cards of the listed entries", () => {
    const listed = Array.from({ length: 35 }, (_, i) => entry(i, `item ${i}`));
    expect(historyCards(listed, "").map((e) => e.id)).toEqual(Array.from({ length: 20 }, (_, i) => i));
  });

  it("filters case-insensitively, screenshots by their text", () => {
    const listed = [entry(1, "Hello World"), entry(2, "Screenshot 800×600"), entry(3, "other")];
    expect(historyCards(listed, "WORLD").map((e) => e.id)).toEqual([1]);
    expect(historyCards(listed, "screenshot").map((e) => e.id)).toEqual([2]);
    expect(historyCards(listed, "zzz")).toEqual([]);
  });
});
