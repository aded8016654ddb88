import { act, fireEvent, render, screen } from "@testing-library/react";
import { newProbe, SettingsHarness } from "./testHarness";

function renderView(probe = newProbe()) {
  const view = render(<SettingsHarness probe={probe} />);
  return { ...view, probe };
}

const tab = (name: string) => screen.getByRole("tab", { name });

describe("settings view shell", () => {
  it("draws three labelled groups, a separator and About, with only the active tab tabbable", () => {
    window.localStorage.setItem("tavimore:lastSettingsTab", "History");
    const { container } = renderView();
    expect(screen.getByRole("tablist", { name: "Bexona Tavimore settings" }).getAttribute("aria-orientation")).toBe("vertical");
    expect([...container.querySelectorAll(".settingsRailGroup")].map((e) => e.textContent)).toEqual(["AI", "App", "Clipboard"]);
    expect(container.querySelectorAll(".settingsRail hr")).toHaveLength(1);
    expect(screen.getAllByRole("tab").map((b) => b.getAttribute("aria-label"))).toEqual([
      "AI",
      "Actions",
      "General",
      "Shortcuts",
      "History",
      "Ignored Apps",
      "About",
    ]);
    expect(tab("History").getAttribute("aria-selected")).toBe("true");
    expect(tab("History").classList.contains("active")).toBe(true);
    expect(screen.getAllByRole("tab").filter((b) => b.tabIndex === 0)).toEqual([tab("History")]);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Clipboard History");
  });

  it.each([
    ["About", "ArrowDown", "AI"],
    ["AI", "ArrowUp", "About"],
    ["History", "Home", "AI"],
    ["AI", "End", "About"],
  ])("%s + %s selects and focuses %s", (from, key, to) => {
    window.localStorage.setItem("tavimore:lastSettingsTab", from === "Shortcuts" ? "Shortcut" : from);
    renderView();
    fireEvent.keyDown(tab(from), { key });
    expect(tab(to).getAttribute("aria-selected")).toBe("true");
    expect(document.activeElement).toBe(tab(to));
    expect(window.localStorage.getItem("tavimore:lastSettingsTab")).toBe(to);
  });

  it("collapses to icons with the names as tooltips, and stays collapsed after a restart", () => {
    const { container, unmount } = renderView();
    fireEvent.click(screen.getByRole("button", { name: "Collapse sidebar" }));
    expect(container.querySelector(".settingsRail")!.classList.contains("collapsed")).toBe(true);
    expect(container.querySelectorAll(".settingsRailGroup")).toHaveLength(0);
    expect(tab("Actions").textContent).toBe("");
    expect(tab("Actions").getAttribute("data-tip")).toBe("Actions");
    expect(screen.getByRole("button", { name: "Expand sidebar" }).getAttribute("data-tip")).toBe("Expand sidebar");
    unmount();
    const again = renderView();
    expect(again.container.querySelector(".settingsRail")!.classList.contains("collapsed")).toBe(true);
  });

  it("keeps a half-typed API key while switching tabs, and drops it when the view closes", () => {
    const { unmount } = renderView();
    act(() => {
      fireEvent.click(tab("AI"));
    });
    fireEvent.click(screen.getByRole("button", { name: /OpenAI/ }));
    fireEvent.input(screen.getByLabelText("API key"), { target: { value: "sk-half" } });
    fireEvent.click(tab("General"));
    fireEvent.click(tab("AI"));
    expect((screen.getByLabelText("API key") as HTMLInputElement).value).toBe("sk-half");
    unmount();
    renderView();
    expect((screen.getByLabelText("API key") as HTMLInputElement).value).toBe("");
  });

  it("Save and Close report to the main window", () => {
    const { probe } = renderView();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(probe.saved).toBe(1);
    expect(probe.closed).toBe(1);
    expect(screen.getByTestId("update-banner")).toBeTruthy();
  });
});
