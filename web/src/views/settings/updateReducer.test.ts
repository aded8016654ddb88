import { shouldAutoCheckUpdates, updateReducer, type UpdateAction, type UpdateState } from "./updateReducer";

const idle: UpdateState = { phase: "idle" };
const day = 86_400_000;

describe("updateReducer", () => {
  it.each<[UpdateAction, UpdateState]>([
    [{ type: "checkStarted" }, { phase: "checking" }],
    [{ type: "available", version: "1.0.0", notes: "Fixes" }, { phase: "available", version: "1.0.0", notes: "Fixes" }],
    [{ type: "upToDate", manual: true, version: "0.9.19" }, { phase: "uptodate", version: "0.9.19" }],
    [{ type: "upToDate", manual: false, version: "0.9.19" }, { phase: "idle" }],
    [{ type: "progress", version: "1.0.0", percent: 49.6 }, { phase: "downloading", version: "1.0.0", percent: 50 }],
    [{ type: "progress", version: "1.0.0", percent: 180 }, { phase: "downloading", version: "1.0.0", percent: 100 }],
    [{ type: "progress", version: "1.0.0", percent: -3 }, { phase: "downloading", version: "1.0.0", percent: 0 }],
    [{ type: "progress", version: "1.0.0", percent: Number.NaN }, { phase: "downloading", version: "1.0.0", percent: 0 }],
    [{ type: "downloaded", version: "1.0.0" }, { phase: "ready", version: "1.0.0" }],
    [{ type: "failed", stage: "check", detail: "network down" }, { phase: "error", stage: "check", detail: "network down" }],
    [{ type: "installedElsewhere", version: "1.0.0" }, { phase: "managed", version: "1.0.0" }],
    [{ type: "dismiss" }, { phase: "idle" }],
  ])("%j", (action, expected) => {
    expect(updateReducer(idle, action)).toEqual(expected);
  });

  it.each<[UpdateState, UpdateState]>([
    [{ phase: "ready", version: "1.0.0" }, { phase: "ready", version: "1.0.0", byHand: true }],
    [idle, idle],
    [{ phase: "error", stage: "install", detail: "x" }, { phase: "error", stage: "install", detail: "x" }],
  ])("a refused relaunch from %j", (state, expected) => {
    expect(updateReducer(state, { type: "relaunchRefused" })).toEqual(expected);
  });
});

describe("shouldAutoCheckUpdates", () => {
  const now = 10 * day;
  it.each<[string, boolean, string, number | undefined, boolean]>([
    ["first check in the main window", true, "", undefined, true],
    ["setting off", false, "", undefined, false],
    ["a secondary window", true, "?window=overlay", undefined, false],
    ["an empty window parameter", true, "?window=", undefined, false],
    ["answered 23 h ago", true, "", now - day + 3_600_000, false],
    ["answered exactly 24 h ago", true, "", now - day, true],
    ["answered 2 days ago", true, "", now - 2 * day, true],
  ])("%s", (_name, enabled, search, last, expected) => {
    expect(shouldAutoCheckUpdates(enabled, search, last, now)).toBe(expected);
  });
});
