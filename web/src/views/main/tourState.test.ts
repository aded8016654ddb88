import { storageKeys } from "../../settings/storage";
import { readTourState, resetFirstRunTips, resetTourState, shouldShowTour, writeTourState } from "./tourState";

describe("stored tour state", () => {
  it.each([
    [null, { completed: false, dismissed: false }, true],
    ["not json", { completed: false, dismissed: false }, true],
    ["[1,2]", { completed: false, dismissed: false }, true],
    ['{"completed":"yes","dismissed":1}', { completed: false, dismissed: false }, true],
    ['{"completed":true}', { completed: true, dismissed: false }, false],
    ['{"completed":false,"dismissed":true}', { completed: false, dismissed: true }, false],
  ])("%s reads as %j", (stored, state, show) => {
    if (stored !== null) window.localStorage.setItem(storageKeys.welcomeTour, stored);
    expect(readTourState()).toEqual(state);
    expect(shouldShowTour()).toBe(show);
  });

  it("merges a patch over the stored state", () => {
    writeTourState({ dismissed: true });
    writeTourState({ completed: true });
    expect(JSON.parse(window.localStorage.getItem(storageKeys.welcomeTour) ?? "")).toEqual({ completed: true, dismissed: true });
  });

  it("replay clears the tour and brings back the first-run tips", () => {
    writeTourState({ completed: true });
    window.localStorage.setItem(storageKeys.hasSeenAutoShowTip, "true");
    window.localStorage.setItem(storageKeys.hasSeenUacWarning, "true");
    resetTourState();
    resetFirstRunTips();
    expect(shouldShowTour()).toBe(true);
    expect(window.localStorage.getItem(storageKeys.hasSeenAutoShowTip)).toBeNull();
    expect(window.localStorage.getItem(storageKeys.hasSeenUacWarning)).toBeNull();
  });
});
