import { render, screen } from "@testing-library/react";
import { imagePaletteHeight } from "./imagePaletteActions";
import { ImagePaletteView } from "./ImagePaletteView";

describe("image palette in a plain browser", () => {
  it("shows only the pending line", () => {
    const { container } = render(<ImagePaletteView />);
    expect(screen.getByText("Image actions are pending in the installed app.")).toBeTruthy();
    expect(container.querySelectorAll("button")).toHaveLength(0);
  });
});

describe("imagePaletteHeight", () => {
  it.each([
    [200, { borderTopWidth: "0px", borderBottomWidth: "0px", marginTop: "0px", marginBottom: "0px" }, 200],
    [200.2, { borderTopWidth: "1px", borderBottomWidth: "1px", marginTop: "16px", marginBottom: "16px" }, 235],
    [99, { borderTopWidth: "", borderBottomWidth: "0.5px", marginTop: "auto", marginBottom: "0px" }, 100],
  ])("content %d with %j is %d", (scroll, style, expected) => {
    expect(imagePaletteHeight(scroll, style)).toBe(expected);
  });
});
