import { act, fireEvent, render, screen } from "@testing-library/react";
import { mockBridge } from "../../test/mockBridge";
import { AboutPane } from "./AboutPane";

describe("about pane in the desktop shell", () => {
  it("names the platform once the back end answers, and opens, checks and quits through it", async () => {
    mockBridge.handle("get_platform", "linux");
    mockBridge.handle("open_url", null);
    mockBridge.handle("quit_app", null);
    const onCheckForUpdates = vi.fn();
    render(<AboutPane replayWelcomeTour={() => {}} onCheckForUpdates={onCheckForUpdates} checkingUpdate={false} updatesSupported />);
    await act(async () => {});
    expect(screen.getByText(/^v0\.9\.19 · commit/).textContent).toMatch(/ · Linux$/);
    fireEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    expect(onCheckForUpdates).toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Help & guides" })));
    expect(mockBridge.callsOf("open_url")[0].url).toMatch(/\/tavimore\/help$/);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Quit Tavimore" })));
    expect(mockBridge.callsOf("quit_app")).toHaveLength(1);
  });
});
