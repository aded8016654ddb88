import { wantedWindowHeight } from "./useFitMainWindow";

describe("wantedWindowHeight", () => {
  it.each<[string, (number | undefined)[], number, number, number | undefined]>([
    ["sums and rounds up", [60.2, 500, 40], 700, 0, 601],
    ["within 4 px of the window: nothing", [60, 500, 40], 604, 0, undefined],
    ["5 px away: asks", [60, 500, 40], 605, 0, 600],
    ["the same as last asked: nothing", [60, 500, 40], 700, 600, undefined],
    ["no panel content (settings view): nothing", [60, undefined, 40], 700, 0, undefined],
  ])("%s", (_name, heights, inner, last, expected) => {
    expect(wantedWindowHeight(heights, inner, last)).toBe(expected);
  });
});
