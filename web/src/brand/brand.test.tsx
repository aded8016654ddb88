import { render, renderHook, screen } from "@testing-library/react";
import { BrandMark } from "./BrandMark";
import { Logo } from "./Logo";
import { platformLabel, usePlatform } from "./platform";
import { openExternalUrl, quitApplication } from "./shellRoutines";

describe("brand", () => {
  it("draws the mark from the asset's own path, hidden unless labelled", () => {
    const { container } = render(<BrandMark />);
    const svg = container.querySelector("svg.orvelMark")!;
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("viewBox")).toBe("0 0 20 20");
    expect(svg.querySelector("path")!.getAttribute("d")).toMatch(/^M1\.3 2\.1/);
    render(<BrandMark ariaLabel="Tavimore" size={40} />);
    expect(screen.getByRole("img", { name: "Tavimore" })?.getAttribute("width")).toBe("40");
  });

  it.each([
    ["hero", "104"],
    ["compact", "34"],
  ])("the %s logo carries the words, the mark at %s px and the tagline", (variant, size) => {
    const { container } = render(<Logo variant={variant} tagline="AI actions for your clipboard." />);
    const logo = screen.getByRole("img", { name: "Bexona Tavimore" });
    expect(logo?.classList.contains("logo")).toBe(true);
    expect(logo?.classList.contains(`logo-${variant}`)).toBe(true);
    expect(logo?.textContent).toBe("BexonaTavimoreAI actions for your clipboard.");
    expect(container.querySelector("svg")?.getAttribute("width")).toBe(size);
  });

  it.each([
    ["macos", "macOS"],
    ["windows", "Windows"],
    ["linux", "Linux"],
    ["haiku", "Unknown"],
    [undefined, "Unknown"],
  ])("platform %s reads %s", (os, label) => {
    expect(platformLabel(os)).toBe(label);
  });

  it("outside the shell the platform stays unknown and quit does nothing", async () => {
    const { result } = renderHook(() => usePlatform());
    expect(result.current.label).toBe("Unknown");
    expect(result.current.isLinux).toBe(false);
    await quitApplication();
  });

  it("outside the shell an address opens in a new browsing context", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternalUrl("https://example.org/help");
    expect(open).toHaveBeenCalledWith("https://example.org/help", "_blank", "noopener,noreferrer");
    open.mockRestore();
  });
});
