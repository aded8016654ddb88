import { renderHook, waitFor } from "@testing-library/react";
import { mockBridge } from "../test/mockBridge";
import { usePlatform } from "./platform";
import { openExternalUrl, quitApplication } from "./shellRoutines";

describe("shell routines in the desktop shell", () => {
  it("reads the platform from the back end once", async () => {
    mockBridge.handle("get_platform", "linux");
    const { result } = renderHook(() => usePlatform());
    expect(result.current.label).toBe("Unknown");
    await waitFor(() => expect(result.current.label).toBe("Linux"));
    expect(result.current.isLinux).toBe(true);
    const second = renderHook(() => usePlatform());
    await waitFor(() => expect(second.result.current.label).toBe("Linux"));
    expect(mockBridge.callsOf("get_platform")).toHaveLength(1);
  });

  it("opens addresses through the back end and falls back when it refuses", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    mockBridge.handle("open_url", null);
    await openExternalUrl("https://example.org");
    expect(open).not.toHaveBeenCalled();
    mockBridge.fail("open_url", "open_url only accepts http(s) or allow-listed System Settings URLs");
    await openExternalUrl("https://example.org/a b");
    expect(open).toHaveBeenCalledWith("https://example.org/a b", "_blank", "noopener,noreferrer");
    expect(consoleError).toHaveBeenCalledWith("open_url failed:", expect.anything());
    open.mockRestore();
    consoleError.mockRestore();
  });

  it("quits through the back end, and only logs a failure", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    mockBridge.fail("quit_app", "no");
    await quitApplication();
    expect(consoleError).toHaveBeenCalledWith("quit_app failed:", "no");
    consoleError.mockRestore();
  });
});
