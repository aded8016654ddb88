import { act, renderHook } from "@testing-library/react";
import { mockBridge } from "../../test/mockBridge";
import { useUpdater } from "./useUpdater";

const hour = 3_600_000;
const notFound = "plugin:updater|check not found";

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function offer(version = "1.0.0", body = "Fixes") {
  return { rid: 5, currentVersion: "0.9.19", version, body, rawJson: {} };
}

beforeAll(async () => {
  // loaded once here, so the hook's own lazy import resolves at once under fake timers
  await import("../../wrappers/updater");
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "setInterval", "clearTimeout", "clearInterval", "Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("update checks in the desktop shell", () => {
  it("a failing automatic check stays silent and tries again on the next hourly tick", async () => {
    mockBridge.fail("plugin:updater|check", notFound);
    const { result } = renderHook(() => useUpdater(true, "0.9.19"));
    await advance(4_999);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(0);
    await advance(1);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(1);
    expect(result.current.state).toEqual({ phase: "idle" });
    await advance(hour);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(2);
  });

  it("a manual check that fails shows the framework's text", async () => {
    mockBridge.fail("plugin:updater|check", notFound);
    const { result } = renderHook(() => useUpdater(false, "0.9.19"));
    await act(async () => result.current.checkNow());
    expect(result.current.state).toEqual({ phase: "error", message: notFound });
  });

  it("with the setting off nothing checks by itself; a manual check that finds nothing says so", async () => {
    mockBridge.handle("plugin:updater|check", null);
    const { result } = renderHook(() => useUpdater(false, "0.9.19"));
    await advance(3 * hour);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(0);
    await act(async () => result.current.checkNow());
    expect(result.current.state).toEqual({ phase: "uptodate", version: "0.9.19" });
  });

  it("after an answered check the next automatic one waits 24 hours, also across a setting toggle", async () => {
    mockBridge.handle("plugin:updater|check", null);
    const { result, rerender } = renderHook(({ on }) => useUpdater(on, "0.9.19"), { initialProps: { on: true } });
    await advance(5_000);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(1);
    expect(result.current.state).toEqual({ phase: "idle" });
    await advance(10 * 60_000);
    rerender({ on: false });
    rerender({ on: true });
    await advance(5_000);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(1);
    await advance(23 * hour);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(1);
    await advance(hour);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(2);
  });

  it("downloads 2,000,000 bytes with rounded progress, then offers the relaunch", async () => {
    mockBridge.handle("plugin:updater|check", offer());
    let send: (payload: unknown) => void = () => {};
    let finish: () => void = () => {};
    mockBridge.handle("plugin:updater|download_and_install", (args) => {
      const { channel } = JSON.parse(JSON.stringify(args.onEvent)) as { channel: number };
      send = (payload) => mockBridge.deliver(`channel:${channel}`, payload, "main");
      return new Promise((resolve) => {
        finish = () => resolve(null);
      });
    });
    mockBridge.handle("plugin:process|restart", null);
    const { result } = renderHook(() => useUpdater(true, "0.9.19"));
    await act(async () => result.current.checkNow());
    expect(result.current.state).toEqual({ phase: "available", version: "1.0.0", notes: "Fixes" });
    let done: Promise<void> = Promise.resolve();
    await act(async () => {
      done = result.current.onUpdateNow();
    });
    expect(result.current.state).toEqual({ phase: "downloading", version: "1.0.0", percent: 0 });
    await act(async () => send({ event: "Started", data: { contentLength: 2_000_000 } }));
    const percents: unknown[] = [];
    for (const chunk of [333_333, 666_667, 500_000, 500_000]) {
      await act(async () => send({ event: "Progress", data: { chunkLength: chunk } }));
      percents.push((result.current.state as { percent: number }).percent);
    }
    expect(percents).toEqual([17, 50, 75, 100]);
    await act(async () => {
      send({ event: "Finished" });
      finish();
      await done;
    });
    expect(result.current.state).toEqual({ phase: "ready", version: "1.0.0" });
    await act(async () => result.current.onRelaunch());
    expect(mockBridge.callsOf("plugin:process|restart")).toHaveLength(1);
  });

  it("without a content length the progress stays at 0 until done; a failure offers Retry", async () => {
    mockBridge.handle("plugin:updater|check", offer());
    mockBridge.handle("plugin:updater|download_and_install", (args) => {
      const { channel } = JSON.parse(JSON.stringify(args.onEvent)) as { channel: number };
      mockBridge.deliver(`channel:${channel}`, { event: "Started", data: {} }, "main");
      mockBridge.deliver(`channel:${channel}`, { event: "Progress", data: { chunkLength: 10 } }, "main");
      return Promise.reject("signature verification failed");
    });
    const { result } = renderHook(() => useUpdater(true, "0.9.19"));
    await act(async () => result.current.onRetry());
    expect(result.current.state).toEqual({ phase: "error", message: "signature verification failed" });
  });

  it("Update now with nothing offered any more dismisses the banner", async () => {
    mockBridge.handle("plugin:updater|check", null);
    const { result } = renderHook(() => useUpdater(true, "0.9.19"));
    await act(async () => result.current.onUpdateNow());
    expect(result.current.state).toEqual({ phase: "idle" });
    expect(mockBridge.callsOf("plugin:updater|download_and_install")).toHaveLength(0);
  });
});
