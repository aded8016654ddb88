export type UpdateState =
  | { phase: "idle" }
  | { phase: "checking" }
  | { phase: "available"; version: string; notes: string }
  | { phase: "uptodate"; version: string }
  | { phase: "downloading"; version: string; percent: number }
  | { phase: "ready"; version: string; byHand?: true }
  | { phase: "managed"; version: string }
  | { phase: "error"; stage: UpdateStage; detail: string };

/** Where an update failed: its check, or its download and install. */
export type UpdateStage = "check" | "install";

export type UpdateAction =
  | { type: "checkStarted" }
  | { type: "available"; version: string; notes: string }
  | { type: "upToDate"; manual: boolean; version: string }
  | { type: "progress"; version: string; percent: number }
  | { type: "downloaded"; version: string }
  | { type: "relaunchRefused" }
  | { type: "installedElsewhere"; version: string }
  | { type: "failed"; stage: UpdateStage; detail: string }
  | { type: "dismiss" };

export const initialUpdateState: UpdateState = { phase: "idle" };

export const firstAutoCheckDelay = 5_000;
export const autoCheckTick = 3_600_000;
export const autoCheckSpacing = 86_400_000;

export function clampPercent(percent: number): number {
  if (!Number.isFinite(percent)) return 0;
  return Math.min(100, Math.max(0, Math.round(percent)));
}

export function updateReducer(state: UpdateState, action: UpdateAction): UpdateState {
  switch (action.type) {
    case "checkStarted":
      return { phase: "checking" };
    case "available":
      return { phase: "available", version: action.version, notes: action.notes };
    case "upToDate":
      return action.manual ? { phase: "uptodate", version: action.version } : { phase: "idle" };
    case "progress":
      return { phase: "downloading", version: action.version, percent: clampPercent(action.percent) };
    case "downloaded":
      return { phase: "ready", version: action.version };
    case "relaunchRefused":
      // The host cannot start the program again: the person is told to, once the banner is still showing.
      return state.phase === "ready" ? { ...state, byHand: true } : state;
    case "installedElsewhere":
      return { phase: "managed", version: action.version };
    case "failed":
      return { phase: "error", stage: action.stage, detail: action.detail };
    case "dismiss":
      return { phase: "idle" };
  }
}

/** Only the main window (no `window` parameter) checks, with the setting on, once a day. */
export function shouldAutoCheckUpdates(
  enabled: boolean,
  search: string,
  lastCheckAt: number | undefined,
  now: number,
): boolean {
  if (!enabled) return false;
  if (new URLSearchParams(search).has("window")) return false;
  return lastCheckAt === undefined || now - lastCheckAt >= autoCheckSpacing;
}
