import { readStorage, removeStorage, storageKeys, writeStorage } from "../../settings/storage";

export interface TourState {
  completed: boolean;
  dismissed: boolean;
}

/** Missing or unreadable state counts as a tour never shown; a non-boolean field reads false. */
export function readTourState(): TourState {
  try {
    const value: unknown = JSON.parse(readStorage(storageKeys.welcomeTour) ?? "");
    const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
    return { completed: record.completed === true, dismissed: record.dismissed === true };
  } catch {
    return { completed: false, dismissed: false };
  }
}

export function writeTourState(patch: Partial<TourState>): void {
  writeStorage(storageKeys.welcomeTour, JSON.stringify({ ...readTourState(), ...patch }));
}

export function resetTourState(): void {
  removeStorage(storageKeys.welcomeTour);
}

/** Brings back the inline overlay's first-time hint and the elevated-app warning. */
export function resetFirstRunTips(): void {
  removeStorage(storageKeys.hasSeenAutoShowTip);
  removeStorage(storageKeys.hasSeenUacWarning);
}

export function shouldShowTour(): boolean {
  const state = readTourState();
  return !state.completed && !state.dismissed;
}
