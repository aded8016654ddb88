import { mockBridge } from "../test/mockBridge";

describe("plugin wrappers", () => {
  it("dialog open freezes its options and returns the path or null", async () => {
    const { open } = await import("./dialog");
    mockBridge.handle("plugin:dialog|open", (args) => (Object.isFrozen(args.options) ? "/usr/bin/app" : "not frozen"));
    expect(await open({ filters: [{ name: "Applications", extensions: ["exe"] }] })).toBe("/usr/bin/app");
    mockBridge.handle("plugin:dialog|open", null);
    expect(await open()).toBeNull();
  });

  it("relaunch restarts the process", async () => {
    const { relaunch } = await import("./relaunch");
    mockBridge.handle("plugin:process|restart", null);
    await relaunch();
    expect(mockBridge.callsOf("plugin:process|restart")).toEqual([{}]);
  });

  it("check turns headers into pairs and returns null or an update with progress events", async () => {
    const { check } = await import("./updater");
    mockBridge.handle("plugin:updater|check", null);
    expect(await check({ headers: { "X-Channel": "stable" } })).toBeNull();
    expect(mockBridge.callsOf("plugin:updater|check")[0]).toEqual({ headers: [["X-Channel", "stable"]] });

    mockBridge.handle("plugin:updater|check", { rid: 7, currentVersion: "0.9.19", version: "0.9.20", body: "Fixes", rawJson: {} });
    const update = await check();
    expect(update).toMatchObject({ available: true, version: "0.9.20", currentVersion: "0.9.19", rid: 7 });

    const events: unknown[] = [];
    mockBridge.handle("plugin:updater|download_and_install", (args) => {
      const channel = JSON.parse(JSON.stringify(args.onEvent)) as { channel: number };
      mockBridge.deliver(`channel:${channel.channel}`, { event: "Finished" }, "main");
      return null;
    });
    await update!.downloadAndInstall((e) => events.push(e));
    expect(mockBridge.callsOf("plugin:updater|download_and_install")[0]).toMatchObject({ rid: 7 });
    expect(events).toEqual([{ event: "Finished" }]);
    expect(mockBridge.listenerCount()).toBe(0);
  });

  it("install before download fails", async () => {
    const { Update } = await import("./updater");
    const update = new Update({ rid: 1, currentVersion: "a", version: "b", installable: true, rawJson: {} });
    await expect(update.install()).rejects.toThrow("Update.install called before Update.download");
  });
});
