import { act, fireEvent, render, screen } from "@testing-library/react";
import type { RecentEvent } from "../../controllers/historyRules";
import { ActivityStrip } from "./ActivityStrip";

const now = 1_750_000_000_000;

afterEach(() => vi.useRealTimers());

describe("recent activity strip", () => {
  it("shows nothing without events", () => {
    render(<ActivityStrip events={[]} onClear={() => {}} />);
    expect(document.querySelector(".activityStrip")).toBeNull();
  });

  it("lists kept and ignored copies newest first, and their ages advance", () => {
    vi.useFakeTimers({ now, toFake: ["Date", "setInterval", "clearInterval"] });
    const events: RecentEvent[] = [
      { id: 2, sourceName: "Editor", kept: true, at: now - 4_000 },
      { id: 1, sourceName: null, kept: false, at: now - 65_000 },
    ];
    render(<ActivityStrip events={events} onClear={() => {}} />);
    const chips = [...document.querySelectorAll(".activityChip")];
    expect(chips.map((c) => c.className)).toEqual(["activityChip saved", "activityChip ignored"]);
    expect(chips.map((c) => c.textContent)).toEqual(["Editor→saved· now", "Unknown→ignored· 1m ago"]);
    act(() => vi.advanceTimersByTime(2_000));
    expect(chips[0].querySelector(".activityChipTime")?.textContent).toBe("· 6s ago");
  });

  it("clears through its button", () => {
    const onClear = vi.fn();
    render(<ActivityStrip events={[{ id: 1, sourceName: "x", kept: true, at: Date.now() }]} onClear={onClear} />);
    fireEvent.click(screen.getByText("Clear"));
    expect(onClear).toHaveBeenCalledOnce();
  });
});
