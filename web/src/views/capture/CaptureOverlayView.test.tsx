import { fireEvent, render, screen } from "@testing-library/react";
import { CaptureOverlayView } from "./CaptureOverlayView";
import { normalizeDragRect } from "./dragRect";

describe("capture overlay in a plain browser", () => {
  it("shows only the pending line and reacts to nothing", () => {
    const { container } = render(<CaptureOverlayView />);
    expect(screen.getByText("Screen capture is pending in the installed app.").className).toBe("capture-pending");
    expect(container.querySelector(".capture-toolbar")).toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
  });
});

describe("normalizeDragRect", () => {
  it.each([
    [{ x: 10, y: 20 }, { x: 330, y: 200 }, { logicalX: 10, logicalY: 20, logicalW: 320, logicalH: 180 }],
    [{ x: 330, y: 200 }, { x: 10, y: 20 }, { logicalX: 10, logicalY: 20, logicalW: 320, logicalH: 180 }],
    [{ x: 330, y: 20 }, { x: 10, y: 200 }, { logicalX: 10, logicalY: 20, logicalW: 320, logicalH: 180 }],
    [{ x: 5, y: 5 }, { x: 5, y: 5 }, { logicalX: 5, logicalY: 5, logicalW: 0, logicalH: 0 }],
  ])("%j to %j", (a, b, expected) => {
    expect(normalizeDragRect(a, b)).toEqual(expected);
  });
});
