import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { storageKeys } from "../../settings/storage";
import { mockBridge } from "../../test/mockBridge";
import { CaptureOverlayView } from "./CaptureOverlayView";

const grabs = ["capture_region_grab", "capture_window_grab", "capture_fullscreen_grab", "capture_overlay_cancel"];

async function renderOverlay() {
  mockBridge.handle("get_overlay_monitor_info", { logicalWidth: 1280, logicalHeight: 720, scaleFactor: 1.5 });
  for (const cmd of grabs) mockBridge.handle(cmd, null);
  const view = render(<CaptureOverlayView />);
  await act(async () => {});
  const surface = view.container.querySelector(".capture-surface") as HTMLElement;
  return { ...view, surface };
}

function drag(surface: HTMLElement, from: [number, number], to: [number, number]) {
  fireEvent.mouseDown(surface, { button: 0, clientX: from[0], clientY: from[1] });
  fireEvent.mouseMove(surface, { clientX: to[0], clientY: to[1] });
  fireEvent.mouseUp(surface, { button: 0, clientX: to[0], clientY: to[1] });
}

function sent() {
  return mockBridge.calls.filter((c) => grabs.includes(c.cmd));
}

const focusWindow = () => act(() => void window.dispatchEvent(new Event("focus")));

describe("capture overlay in the desktop shell", () => {
  it("sizes the surface to the monitor's logical size", async () => {
    const { surface } = await renderOverlay();
    await screen.findByRole("group", { name: "Capture mode" });
    await waitFor(() => expect(surface.style.width).toBe("1280px"));
    expect(surface.style.height).toBe("720px");
    expect(mockBridge.callsOf("get_overlay_monitor_info")).toHaveLength(1);
  });

  it("shows the rectangle and its size while dragging, then sends it", async () => {
    const { surface, container } = await renderOverlay();
    fireEvent.mouseDown(surface, { button: 0, clientX: 10, clientY: 20 });
    fireEvent.mouseMove(surface, { clientX: 330, clientY: 200 });
    const selection = container.querySelector(".capture-selection") as HTMLElement;
    expect([selection.style.left, selection.style.top, selection.style.width, selection.style.height]).toEqual([
      "10px",
      "20px",
      "320px",
      "180px",
    ]);
    expect(container.querySelector(".capture-dimensions")?.textContent).toBe("320 × 180");
    fireEvent.mouseUp(surface, { button: 0, clientX: 330, clientY: 200 });
    expect(container.querySelector(".capture-selection")).toBeNull();
    expect(sent()).toEqual([
      { cmd: "capture_region_grab", args: { logicalX: 10, logicalY: 20, logicalW: 320, logicalH: 180 } },
    ]);
  });

  it("gives the same rectangle for a drag from the bottom right", async () => {
    const { surface } = await renderOverlay();
    drag(surface, [330, 200], [10, 20]);
    expect(mockBridge.callsOf("capture_region_grab")).toEqual([{ logicalX: 10, logicalY: 20, logicalW: 320, logicalH: 180 }]);
  });

  it.each<[string, [number, number], [number, number]]>([
    ["a click", [50, 50], [50, 50]],
    ["a horizontal drag", [50, 50], [300, 50]],
    ["a vertical drag", [50, 50], [50, 300]],
  ])("sends nothing for %s and keeps the showing open for another try", async (_name, from, to) => {
    const { surface } = await renderOverlay();
    drag(surface, from, to);
    expect(sent()).toEqual([]);
    drag(surface, [0, 0], [5, 6]);
    expect(mockBridge.callsOf("capture_region_grab")).toEqual([{ logicalX: 0, logicalY: 0, logicalW: 5, logicalH: 6 }]);
  });

  it("starts no rectangle from a press on the toolbar", async () => {
    const { surface } = await renderOverlay();
    fireEvent.mouseDown(screen.getByText(/Drag to select an area/), { button: 0, clientX: 400, clientY: 40 });
    fireEvent.mouseUp(surface, { button: 0, clientX: 600, clientY: 400 });
    expect(sent()).toEqual([]);
  });

  it.each([
    ["Capture window", "capture_window_grab"],
    ["Capture full screen", "capture_fullscreen_grab"],
  ])("%s sends %s once, and nothing more this showing", async (name, cmd) => {
    const { surface } = await renderOverlay();
    fireEvent.click(screen.getByRole("button", { name }));
    fireEvent.click(screen.getByRole("button", { name }));
    fireEvent.keyDown(window, { key: "Escape" });
    drag(surface, [0, 0], [100, 100]);
    expect(sent()).toEqual([{ cmd, args: {} }]);
  });

  it("Esc cancels, and the area button sends nothing", async () => {
    await renderOverlay();
    const area = screen.getByRole("button", { name: "Capture area" });
    expect(area.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(area);
    expect(sent()).toEqual([]);
    const esc = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    window.dispatchEvent(esc);
    expect(esc.defaultPrevented).toBe(true);
    expect(sent()).toEqual([{ cmd: "capture_overlay_cancel", args: {} }]);
  });

  it("a new showing's focus clears the sent flag, forgets the drag and applies the stored theme", async () => {
    const { surface, container } = await renderOverlay();
    fireEvent.click(screen.getByRole("button", { name: "Capture full screen" }));
    fireEvent.mouseDown(surface, { button: 0, clientX: 5, clientY: 5 });
    fireEvent.mouseMove(surface, { clientX: 50, clientY: 50 });
    localStorage.setItem(storageKeys.settings, JSON.stringify({ theme: "dark", colorTheme: "forest" }));
    focusWindow();
    expect(container.querySelector(".capture-selection")).toBeNull();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(document.documentElement.getAttribute("data-palette")).toBe("forest");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(sent().map((c) => c.cmd)).toEqual(["capture_fullscreen_grab", "capture_overlay_cancel"]);
  });

  it("fills the window when the monitor info fails", async () => {
    mockBridge.fail("get_overlay_monitor_info", "no monitor");
    const { container } = render(<CaptureOverlayView />);
    await waitFor(() => expect(mockBridge.callsOf("get_overlay_monitor_info")).toHaveLength(1));
    expect((container.querySelector(".capture-surface") as HTMLElement).style.width).toBe("");
  });
});
