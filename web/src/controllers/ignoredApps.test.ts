import type { IgnoredAppEntry } from "../settings/types";
import { ignoredAppFromPath, watcherIgnoredNames, withIgnoredApp } from "./ignoredApps";

const entry = (name: string, id: string, path: string | null = null, skipInlineIcon = true): IgnoredAppEntry => ({
  name,
  id,
  path,
  skipHistory: true,
  skipInlineIcon,
  iconBase64: null,
});

describe("ignored applications", () => {
  it.each([
    ["C:\\Tools\\MyApp.EXE", "myapp", "MyApp"],
    ["/opt/tools/Editor.exe", "editor", "Editor"],
    ["/usr/bin/keepassxc", "keepassxc", "keepassxc"],
  ])("%s becomes id %s named %s", (path, id, name) => {
    expect(ignoredAppFromPath(path)).toEqual({ id, name, path, skipHistory: true, skipInlineIcon: true, iconBase64: null });
  });

  it("replaces an entry of the same id, or of the same path in any case, and sorts by name", () => {
    const list = [entry("Zed", "zed"), entry("MyApp", "old-id", "C:\\Tools\\MyApp.exe"), entry("Alpha", "alpha")];
    expect(withIgnoredApp(list, entry("Zed 2", "zed"), false).map((e) => e.name)).toEqual(["Alpha", "MyApp", "Zed 2"]);
    const browsed = withIgnoredApp(list, ignoredAppFromPath("c:\\tools\\myapp.exe"), true);
    expect(browsed.map((e) => e.id)).toEqual(["alpha", "myapp", "zed"]);
  });

  it("the selection watcher gets only entries with a path that skip the inline icon", () => {
    const list = [entry("KeePass", "keepass"), entry("MyApp", "myapp", "C:\\Tools\\MyApp.EXE"), entry("Ed", "ed", "/usr/bin/ed", false)];
    expect(watcherIgnoredNames(list)).toEqual(["myapp.exe"]);
  });
});
