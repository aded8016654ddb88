import { fireEvent, render, screen } from "@testing-library/react";
import { storageKeys } from "../settings/storage";
import { PaletteDensitySwitch } from "./PaletteDensitySwitch";

describe("PaletteDensitySwitch", () => {
  it("marks the current mode and stores only the palette field on a click", () => {
    localStorage.setItem(storageKeys.settings, JSON.stringify({ provider: "openai", paletteActionDisplay: "label" }));
    const onChange = vi.fn();
    render(<PaletteDensitySwitch value="label" onChange={onChange} />);
    const group = screen.getByRole("group", { name: "Action display" });
    const [labels, icons] = Array.from(group.querySelectorAll("button"));
    expect(labels.getAttribute("aria-pressed")).toBe("true");
    expect(icons.getAttribute("data-tip")).toBe("Icons only");
    fireEvent.click(icons);
    expect(onChange).toHaveBeenCalledWith("icon");
    expect(JSON.parse(localStorage.getItem(storageKeys.settings) ?? "{}")).toEqual({ provider: "openai", paletteActionDisplay: "icon" });
  });

  it("still switches when storage refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    const onChange = vi.fn();
    render(<PaletteDensitySwitch value="icon" onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Labels" }));
    expect(onChange).toHaveBeenCalledWith("label");
    vi.restoreAllMocks();
  });
});
