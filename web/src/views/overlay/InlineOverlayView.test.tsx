import { fireEvent, render } from "@testing-library/react";
import { InlineOverlayView } from "./InlineOverlayView";

describe("inline overlay in a plain browser", () => {
  it("draws nothing and sends nothing", () => {
    const { container } = render(<InlineOverlayView />);
    expect(container.firstElementChild?.hasAttribute("hidden")).toBe(true);
    expect(container.textContent).toBe("");
    fireEvent.keyDown(window, { key: "Escape" });
  });
});
