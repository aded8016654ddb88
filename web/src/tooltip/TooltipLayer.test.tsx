import { act, fireEvent, render, screen } from "@testing-library/react";
import { choosePlacement, pillPosition } from "./placement";
import { TooltipLayer } from "./TooltipLayer";

describe("tooltip placement", () => {
  it.each([
    [39, "bottom"],
    [40, "top"],
    [0, "bottom"],
    [300, "top"],
  ])("an element %d px from the top gets its tip %s", (top, placement) => {
    expect(choosePlacement({ top })).toBe(placement);
  });

  it.each([
    ["centred 50 px from the left", { top: 100, bottom: 120, left: 40, width: 20 }, 1000, 148],
    ["near the right edge", { top: 100, bottom: 120, left: 980, width: 20 }, 1000, 852],
    ["in the middle", { top: 100, bottom: 120, left: 490, width: 20 }, 1000, 500],
  ])("%s", (_name, rect, width, left) => {
    expect(pillPosition(rect, "top", width, 800).left).toBe(left);
  });

  it("keeps 8 px between element and pill", () => {
    const rect = { top: 100, bottom: 130, left: 400, width: 40 };
    expect(pillPosition(rect, "top", 1000, 800)).toEqual({ left: 420, bottom: 708 });
    expect(pillPosition(rect, "bottom", 1000, 800)).toEqual({ left: 420, top: 138 });
  });
});

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

describe("TooltipLayer", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup() {
    return render(
      <>
        <button type="button" data-tip="Copy text">
          <span>icon</span>
          <span>label</span>
        </button>
        <button type="button" data-tip="Settings" className="tt-wrap">
          gear
        </button>
        <span>plain</span>
        <TooltipLayer />
      </>,
    );
  }

  const tip = () => screen.queryByRole("tooltip");

  it("shows after 400 ms of hover and stays while moving between children", () => {
    setup();
    const [first, second] = screen.getByText("icon").parentElement!.children;
    fireEvent.pointerOver(first);
    act(() => vi.advanceTimersByTime(399));
    expect(tip()).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(tip()?.textContent).toBe("Copy text");
    expect(tip()?.classList.contains("tipPill")).toBe(true);
    fireEvent.pointerOut(first, { relatedTarget: second });
    fireEvent.pointerOver(second);
    expect(tip()?.textContent).toBe("Copy text");
  });

  it("moving to another tip element hides the pill at once and shows the new one later", () => {
    setup();
    fireEvent.pointerOver(screen.getByText("icon"));
    act(() => vi.advanceTimersByTime(400));
    const gear = screen.getByText("gear");
    fireEvent.pointerOut(screen.getByText("icon"), { relatedTarget: gear });
    fireEvent.pointerOver(gear);
    expect(tip()).toBeNull();
    act(() => vi.advanceTimersByTime(400));
    expect(tip()?.textContent).toBe("Settings");
    expect(tip()?.classList.contains("wrap")).toBe(true);
  });

  it("a press hides the tip and the next hover waits again", () => {
    setup();
    const icon = screen.getByText("icon");
    fireEvent.pointerOver(icon);
    act(() => vi.advanceTimersByTime(400));
    fireEvent.pointerDown(icon);
    expect(tip()).toBeNull();
    fireEvent.pointerOver(icon);
    act(() => vi.advanceTimersByTime(399));
    expect(tip()).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(tip()).not.toBeNull();
  });

  it("the focus a press gives its button brings no tip back, also when the window is shown again", () => {
    setup();
    const button = screen.getByText("icon").parentElement!;
    fireEvent.pointerOver(button);
    act(() => vi.advanceTimersByTime(400));
    fireEvent.pointerDown(button);
    act(() => button.focus());
    expect(tip()).toBeNull();
    // The window hides with the button focused; shown again, the button gets its focus back.
    act(() => button.blur());
    act(() => button.focus());
    expect(tip()).toBeNull();
    // Tabbing is keyboard focus again.
    fireEvent.keyDown(document.body, { key: "Tab" });
    act(() => screen.getByText("gear").focus());
    expect(tip()?.textContent).toBe("Settings");
  });

  it.each([
    ["the page is hidden", () => setVisibility("hidden")],
    ["the window loses the focus", () => fireEvent.blur(window)],
  ])("a shown tip goes when %s", (_name, hide) => {
    setup();
    act(() => screen.getByText("gear").focus());
    expect(tip()).not.toBeNull();
    act(hide);
    expect(tip()).toBeNull();
    setVisibility("visible");
  });

  it("keyboard focus shows the tip at once; blur and scroll close it", () => {
    setup();
    const gear = screen.getByText("gear");
    act(() => gear.focus());
    expect(tip()?.textContent).toBe("Settings");
    act(() => gear.blur());
    expect(tip()).toBeNull();
    act(() => gear.focus());
    fireEvent.scroll(window);
    expect(tip()).toBeNull();
  });

  it("a shown tip takes the new text when its element's tip changes", async () => {
    setup();
    const gear = screen.getByText("gear");
    act(() => gear.focus());
    await act(async () => {
      gear.setAttribute("data-tip", "Switch to light mode");
      await Promise.resolve();
    });
    expect(tip()?.textContent).toBe("Switch to light mode");
  });

  it("a control that opens its menu drops its tip, and shows none while the menu is open", async () => {
    setup();
    const gear = screen.getByText("gear");
    act(() => gear.focus());
    expect(tip()?.textContent).toBe("Settings");
    await act(async () => {
      gear.setAttribute("aria-expanded", "true");
      await Promise.resolve();
    });
    expect(tip()).toBeNull();
    fireEvent.pointerOver(gear);
    act(() => vi.advanceTimersByTime(400));
    expect(tip()).toBeNull();
  });

  it("an element removed during the delay never gets its tip", () => {
    const view = setup();
    fireEvent.pointerOver(screen.getByText("icon"));
    view.rerender(<TooltipLayer />);
    act(() => vi.advanceTimersByTime(400));
    expect(tip()).toBeNull();
  });
});
