import { fireEvent, render, screen } from "@testing-library/react";
import { renderHook } from "@testing-library/react";
import { UpdateBanner } from "./UpdateBanner";
import type { UpdateState } from "./updateReducer";
import { useUpdater } from "./useUpdater";

function renderBanner(state: UpdateState) {
  const callbacks = {
    onUpdateNow: vi.fn(),
    onLater: vi.fn(),
    onRelaunch: vi.fn(),
    onDismiss: vi.fn(),
    onRetry: vi.fn(),
    onCancel: vi.fn(),
  };
  const view = render(<UpdateBanner state={state} {...callbacks} />);
  return { ...view, callbacks };
}

describe("update banner", () => {
  it.each<UpdateState>([{ phase: "idle" }, { phase: "checking" }])("shows nothing while %j", (state) => {
    const { container } = renderBanner(state);
    expect(container.innerHTML).toBe("");
  });

  it.each<[UpdateState, string, string[], boolean]>([
    [{ phase: "available", version: "1.0.0", notes: "Fixes" }, "↑", ["Update now", "Later", "Dismiss"], true],
    [{ phase: "downloading", version: "1.0.0", percent: 42 }, "↑", ["Cancel"], false],
    [{ phase: "ready", version: "1.0.0" }, "✓", ["Relaunch now", "On next launch", "Dismiss"], false],
    [{ phase: "ready", version: "1.0.0", byHand: true }, "✓", ["On next launch", "Dismiss"], false],
    [{ phase: "managed", version: "1.0.0" }, "i", ["Dismiss"], false],
    [{ phase: "error", stage: "check", detail: "boom" }, "!", ["Retry", "Dismiss", "Dismiss"], false],
    [{ phase: "error", stage: "install", detail: "boom" }, "!", ["Retry", "Dismiss", "Dismiss"], false],
    [{ phase: "uptodate", version: "0.9.19" }, "✓", ["Dismiss"], false],
  ])("%j", (state, symbol, buttons, notes) => {
    const { container } = renderBanner(state);
    const banner = screen.getByRole("status");
    expect(banner.classList.contains("updateBanner")).toBe(true);
    expect(banner.classList.contains("updateBannerError")).toBe(state.phase === "error");
    expect(container.querySelector(".updateBannerIcon")!.textContent).toBe(symbol);
    expect(screen.queryAllByRole("button").map((b) => b.textContent || b.getAttribute("aria-label"))).toEqual(
      buttons.map((b) => (b === "Dismiss" ? expect.stringMatching(/^(Dismiss|✕)$/) : b)),
    );
    expect(container.querySelector("details") !== null).toBe(notes);
  });

  it("reads its texts and fills the progress bar", () => {
    renderBanner({ phase: "downloading", version: "1.0.0", percent: 42 });
    expect(screen.getByText("Downloading update…")).toBeTruthy();
    expect(screen.getByText("1.0.0 — 42%")).toBeTruthy();
    expect((screen.getByRole("progressbar").firstChild as HTMLElement).style.width).toBe("42%");
  });

  it("routes each button to its callback", () => {
    const { callbacks, rerender } = renderBanner({ phase: "available", version: "1.0.0", notes: "" });
    expect(screen.getByText("Update 1.0.0 available")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Update now" }));
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    rerender(<UpdateBanner state={{ phase: "downloading", version: "1.0.0", percent: 3 }} {...callbacks} />);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    rerender(<UpdateBanner state={{ phase: "error", stage: "install", detail: "boom" }} {...callbacks} />);
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    rerender(<UpdateBanner state={{ phase: "ready", version: "1.0.0" }} {...callbacks} />);
    expect(screen.getByText("Update installed")).toBeTruthy();
    expect(screen.getByText("1.0.0 is installed — relaunch to start using it")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Relaunch now" }));
    fireEvent.click(screen.getByRole("button", { name: "On next launch" }));
    expect(callbacks.onUpdateNow).toHaveBeenCalledTimes(1);
    expect(callbacks.onLater).toHaveBeenCalledTimes(1);
    expect(callbacks.onRetry).toHaveBeenCalledTimes(1);
    expect(callbacks.onCancel).toHaveBeenCalledTimes(1);
    expect(callbacks.onRelaunch).toHaveBeenCalledTimes(1);
    expect(callbacks.onDismiss).toHaveBeenCalledTimes(1);
  });

  it("a refused relaunch says to start again by hand, with focus on the button that is left", () => {
    const { callbacks, rerender } = renderBanner({ phase: "ready", version: "1.0.0" });
    screen.getByRole("button", { name: "Relaunch now" }).focus();
    rerender(<UpdateBanner state={{ phase: "ready", version: "1.0.0", byHand: true }} {...callbacks} />);
    expect(screen.getByText("This copy can't relaunch itself: quit it and start it again to use 1.0.0.")).toBeTruthy();
    expect(screen.queryByText("1.0.0 is installed — relaunch to start using it")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "On next launch" }));
  });
});

describe("update failures", () => {
  it.each<[UpdateState, string[]]>([
    // A failed check is one plain line; the transport's text stays in the log.
    [{ phase: "error", stage: "check", detail: "Could not resolve host: updates.example" }, ["Update failed", "Couldn't check for updates. Try again later."]],
    // A refused or failed install starts with the plain sentence, the reason after it.
    [
      { phase: "error", stage: "install", detail: "the update is signed as \"tavimore 0.9.19 linux-x86_64\"" },
      ["Update failed", "The update wasn't installed, and this copy is unchanged.", "the update is signed as \"tavimore 0.9.19 linux-x86_64\""],
    ],
    [{ phase: "managed", version: "1.0.0" }, ["Update 1.0.0 is available. This copy is updated by your package manager or whoever installed it."]],
  ])("%j", (state, lines) => {
    const { container } = renderBanner(state);
    const body = container.querySelector(".updateBannerBody")!;
    expect([...body.children].filter((e) => e.tagName !== "DIV").map((e) => e.textContent)).toEqual(lines);
  });
});

describe("useUpdater in a plain browser", () => {
  it("never checks, and says updates are unsupported", async () => {
    const { result } = renderHook(() => useUpdater(true, "0.9.19"));
    result.current.checkNow();
    await result.current.onUpdateNow();
    expect(result.current.updatesSupported).toBe(false);
    expect(result.current.state).toEqual({ phase: "idle" });
  });
});
