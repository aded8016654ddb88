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

function offer(version = "1.0.0", body = "Fixes", installable = true) {
  return { rid: 5, currentVersion: "0.9.19", version, body, installable, rawJson: {} };
}

// The hook, once it has asked whether this build has an update server.
async function renderUpdater(on = true) {
  const hook = renderHook(({ on }) => useUpdater(on, "0.9.19"), { initialProps: { on } });
  await act(async () => {});
  return hook;
}

beforeAll(async () => {
  // loaded once here, so the hook's own lazy import resolves at once under fake timers
  await import("../../wrappers/updater");
});

beforeEach(() => {
  mockBridge.handle("plugin:updater|status", { configured: true });
  window.localStorage.clear();
  vi.useFakeTimers({ toFake: ["setTimeout", "setInterval", "clearTimeout", "clearInterval", "Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("update checks in the desktop shell", () => {
  it("a failing automatic check stays silent and tries again on the next hourly tick", async () => {
    mockBridge.fail("plugin:updater|check", notFound);
    const { result } = await renderUpdater();
    await advance(4_999);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(0);
    await advance(1);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(1);
    expect(result.current.state).toEqual({ phase: "idle" });
    await advance(hour);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(2);
  });

  it("a manual check that fails says so; the transport's text is kept for the log", async () => {
    mockBridge.fail("plugin:updater|check", notFound);
    const { result } = await renderUpdater(false);
    await act(async () => result.current.checkNow());
    expect(result.current.state).toEqual({ phase: "error", stage: "check", detail: notFound });
  });

  it("a build without an update server never checks and offers no check", async () => {
    mockBridge.handle("plugin:updater|status", { configured: false });
    mockBridge.handle("plugin:updater|check", offer());
    const { result } = await renderUpdater();
    await advance(25 * hour);
    await act(async () => result.current.checkNow());
    await act(async () => result.current.onUpdateNow());
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(0);
    expect(result.current.updatesSupported).toBe(false);
    expect(result.current.state).toEqual({ phase: "idle" });
  });

  it("a copy that cannot replace itself is told once where updates come from, and never downloads", async () => {
    mockBridge.handle("plugin:updater|check", offer("1.0.0", "Fixes", false));
    const first = await renderUpdater();
    await advance(5_000);
    expect(first.result.current.state).toEqual({ phase: "managed", version: "1.0.0" });
    await act(async () => first.result.current.onUpdateNow());
    expect(first.result.current.state).toEqual({ phase: "managed", version: "1.0.0" });
    expect(mockBridge.callsOf("plugin:updater|download_and_install")).toHaveLength(0);
    first.unmount();
    // The next start's automatic check says nothing more about the same version; a manual check does.
    const second = await renderUpdater();
    await advance(5_000);
    expect(second.result.current.state).toEqual({ phase: "idle" });
    await act(async () => second.result.current.checkNow());
    expect(second.result.current.state).toEqual({ phase: "managed", version: "1.0.0" });
  });

  it("an offer its signature already refuses is never offered: the check says why, once per version", async () => {
    const refusal = 'the update is signed as "tavimore 0.9.19 linux-x86_64", not as "tavimore 1.0.0 linux-x86_64"';
    mockBridge.handle("plugin:updater|check", { ...offer("1.0.0", "Fixes", false), refusal });
    const first = await renderUpdater();
    await advance(5_000);
    expect(first.result.current.state).toEqual({ phase: "error", stage: "install", detail: refusal });
    await act(async () => first.result.current.onUpdateNow());
    expect(first.result.current.state).toEqual({ phase: "error", stage: "install", detail: refusal });
    expect(mockBridge.callsOf("plugin:updater|download_and_install")).toHaveLength(0);
    first.unmount();
    const second = await renderUpdater();
    await advance(5_000);
    expect(second.result.current.state).toEqual({ phase: "idle" });
    await act(async () => second.result.current.checkNow());
    expect(second.result.current.state).toEqual({ phase: "error", stage: "install", detail: refusal });
  });

  it("a cancelled download goes back to idle without an error", async () => {
    mockBridge.handle("plugin:updater|check", offer());
    let reject: (reason: string) => void = () => {};
    mockBridge.handle("plugin:updater|download_and_install", () => new Promise((_resolve, fail) => (reject = fail)));
    mockBridge.handle("plugin:updater|cancel", () => {
      reject("the download was cancelled");
      return null;
    });
    const { result } = await renderUpdater();
    let done: Promise<void> = Promise.resolve();
    await act(async () => {
      done = result.current.onUpdateNow();
    });
    expect(result.current.state).toMatchObject({ phase: "downloading" });
    await act(async () => {
      result.current.onCancel();
      await done;
    });
    expect(mockBridge.callsOf("plugin:updater|cancel")[0]).toMatchObject({ rid: 5 });
    expect(result.current.state).toEqual({ phase: "idle" });
  });

  it("with the setting off nothing checks by itself; a manual check that finds nothing says so", async () => {
    mockBridge.handle("plugin:updater|check", null);
    const { result } = await renderUpdater(false);
    await advance(3 * hour);
    expect(mockBridge.callsOf("plugin:updater|check")).toHaveLength(0);
    await act(async () => result.current.checkNow());
    expect(result.current.state).toEqual({ phase: "uptodate", version: "0.9.19" });
  });

  it("after an answered check the next automatic one waits 24 hours, also across a setting toggle", async () => {
    mockBridge.handle("plugin:updater|check", null);
    const { result, rerender } = await renderUpdater();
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
    const { result } = await renderUpdater();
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

  it("a host that cannot relaunch makes the banner say to start the program again", async () => {
    mockBridge.handle("plugin:updater|check", offer());
    mockBridge.handle("plugin:updater|download_and_install", null);
    mockBridge.fail("plugin:process|restart", "plugin:process|restart not found");
    const { result } = await renderUpdater();
    await act(async () => result.current.checkNow());
    await act(async () => result.current.onUpdateNow());
    expect(result.current.state).toEqual({ phase: "ready", version: "1.0.0" });
    await act(async () => result.current.onRelaunch());
    expect(result.current.state).toEqual({ phase: "ready", version: "1.0.0", byHand: true });
  });

  it("without a content length the progress stays at 0 until done; a failure offers Retry", async () => {
    mockBridge.handle("plugin:updater|check", offer());
    mockBridge.handle("plugin:updater|download_and_install", (args) => {
      const { channel } = JSON.parse(JSON.stringify(args.onEvent)) as { channel: number };
      mockBridge.deliver(`channel:${channel}`, { event: "Started", data: {} }, "main");
      mockBridge.deliver(`channel:${channel}`, { event: "Progress", data: { chunkLength: 10 } }, "main");
      return Promise.reject("signature verification failed");
    });
    const { result } = await renderUpdater();
    await act(async () => result.current.onRetry());
    expect(result.current.state).toEqual({ phase: "error", stage: "install", detail: "signature verification failed" });
  });

  it("Update now with nothing offered any more dismisses the banner", async () => {
    mockBridge.handle("plugin:updater|check", null);
    const { result } = await renderUpdater();
    await act(async () => result.current.onUpdateNow());
    expect(result.current.state).toEqual({ phase: "idle" });
    expect(mockBridge.callsOf("plugin:updater|download_and_install")).toHaveLength(0);
  });
});
