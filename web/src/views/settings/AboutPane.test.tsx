import { act, fireEvent, render, screen } from "@testing-library/react";
import { AboutPane } from "./AboutPane";
import { LanguageSelector } from "./LanguageSelector";

function renderAbout(updatesSupported = false, checkingUpdate = false) {
  const props = { replayWelcomeTour: vi.fn(), onCheckForUpdates: vi.fn(), checkingUpdate, updatesSupported };
  render(<AboutPane {...props} />);
  return props;
}

describe("about pane", () => {
  it("outside the app: Unknown platform, no update button", () => {
    renderAbout();
    expect(screen.getByText(/^v0\.9\.19 · commit/).textContent).toMatch(/^v0\.9\.19 · commit \w+ · Unknown$/);
    expect(screen.queryByRole("button", { name: "Check for updates" })).toBeNull();
    expect(screen.getByRole("img", { name: "Bexona Tavimore" })).toBeTruthy();
    const studio = screen.getByRole("link", { name: "Bexona Studio" });
    expect(studio.getAttribute("rel")).toBe("noopener noreferrer");
    expect(studio.getAttribute("target")).toBe("_blank");
    expect(screen.getByRole("link", { name: "support@bexona.studio" }).getAttribute("href")).toMatch(/^mailto:support@bexona\.studio\?subject=/);
  });

  it.each([
    [false, "Check for updates"],
    [true, "Checking for updates…"],
  ])("the update button while checking=%s reads %s", (checking, text) => {
    const props = renderAbout(true, checking);
    fireEvent.click(screen.getByRole("button", { name: text }));
    expect(props.onCheckForUpdates).toHaveBeenCalled();
  });

  it("opens the maker site from the link without navigating, and replays the tour", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const props = renderAbout();
    const link = screen.getByRole("link", { name: /^https?:/ });
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith(link.getAttribute("href"), "_blank", "noopener,noreferrer");
    fireEvent.click(screen.getByRole("button", { name: "Replay Welcome Tour" }));
    expect(props.replayWelcomeTour).toHaveBeenCalled();
    open.mockRestore();
  });

  it("copies diagnostics; each press keeps its own 2 s timer", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    renderAbout();
    const button = screen.getByRole("button", { name: "Copy diagnostics to clipboard" });
    expect(button.textContent).toBe("Copy diagnostics");
    await act(async () => fireEvent.click(button));
    expect(writeText.mock.calls[0][0]).toMatch(/^Bexona Tavimore v0\.9\.19\nCommit \w+\nPlatform Unknown$/);
    expect(button.textContent).toBe("Copied!");
    await act(async () => vi.advanceTimersByTime(800));
    await act(async () => fireEvent.click(button));
    await act(async () => vi.advanceTimersByTime(1_200));
    expect(button.textContent).toBe("Copy diagnostics");
    writeText.mockRejectedValue(new Error("denied"));
    await act(async () => fireEvent.click(button));
    expect(button.textContent).toBe("Copy failed");
    await act(async () => vi.advanceTimersByTime(2_000));
    expect(button.textContent).toBe("Copy diagnostics");
    vi.useRealTimers();
  });
});

describe("language selector", () => {
  it("shows the English flag for an unknown code, lists 21 languages and marks the current one", () => {
    const onSelect = vi.fn();
    const { container, rerender } = render(<LanguageSelector current="xx" onSelect={onSelect} />);
    const button = screen.getByRole("button", { name: "Change language" });
    expect(container.querySelector(".fi")!.classList.contains("fi-us")).toBe(true);
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    const items = screen.getAllByRole("menuitemradio");
    expect(items).toHaveLength(21);
    expect(items[0].textContent).toContain("Arabic");
    expect(items.filter((i) => i.getAttribute("aria-checked") === "true").map((i) => i.textContent)).toEqual(["EnglishEnglish"]);
    fireEvent.click(screen.getByRole("menuitemradio", { name: /German/ }));
    expect(onSelect).toHaveBeenCalledWith("de");
    expect(screen.queryByRole("menu")).toBeNull();
    rerender(<LanguageSelector current="de" onSelect={onSelect} />);
    expect(container.querySelector(".fi")!.classList.contains("fi-de")).toBe(true);
  });

  it("closes on Escape without the window seeing it, and on a press outside", () => {
    const onEscape = vi.fn();
    render(
      <div onKeyDown={(e) => e.key === "Escape" && onEscape()}>
        <LanguageSelector current="en" onSelect={() => {}} />
        <p>outside</p>
      </div>,
    );
    const button = screen.getByRole("button", { name: "Change language" });
    fireEvent.click(button);
    fireEvent.keyDown(button, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(onEscape).not.toHaveBeenCalled();
    fireEvent.click(button);
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
