import { defaultActionShortcuts } from "../catalogues/actions";
import { defaultIgnoredApps } from "../catalogues/defaults";
import {
  defaultSettings,
  dropLegacyApiKey,
  loadSettings,
  mergeSettings,
  persistSettings,
  storedLegacyApiKey,
  storePaletteActionDisplay,
} from "./settings";
import { storageKeys } from "./storage";
import type { AppSettings } from "./types";

function store(value: unknown): void {
  localStorage.setItem(storageKeys.settings, typeof value === "string" ? value : JSON.stringify(value));
}

function stored(): Record<string, unknown> {
  return JSON.parse(localStorage.getItem(storageKeys.settings) ?? "null");
}

function withBrowserLanguages(languages: string[]) {
  vi.spyOn(navigator, "languages", "get").mockReturnValue(languages);
}

afterEach(() => vi.restoreAllMocks());

describe("defaults", () => {
  it("holds every field in its documented default", () => {
    expect(defaultSettings).toMatchObject({
      provider: "managed",
      model: "auto",
      translateTo: "English",
      colorTheme: "ember",
      ollamaBaseUrl: "http://localhost:11434",
      launchAtLogin: true,
      historyEnabled: true,
      clipboardClearSeconds: 0,
      historyCardsCollapsed: false,
      maxHistoryItems: 20,
      dailyTokenCap: 100000,
      historyTimestampFormat: "relative",
      theme: "system",
      language: "en",
      minCopiedTextLength: 10,
      avoidDuplicates: true,
      saveAiResults: true,
      playCompletionSounds: false,
      inlineAutoShow: true,
      inlineShortcutEnabled: true,
      inlineActionIcon: "orvel",
      compactMiniPalette: true,
      showRecentActivity: false,
      settingsRailCollapsed: false,
      globalShortcut: "Alt+V",
      inlineShortcut: "Alt+Shift+V",
      captureShortcut: "Alt+Shift+S",
      voiceShortcut: "Alt+Shift+R",
      voicePillAutoShow: false,
      autoCheckUpdates: true,
      actionDisplay: "label",
      paletteActionDisplay: "label",
      showMenuBarIcon: true,
      showDockIcon: true,
    });
    expect(defaultSettings.ignoredApps.map((a) => a.id)).toEqual([
      "1password",
      "bitwarden",
      "keepassxc",
      "keepass",
      "lastpass",
      "dashlane",
    ]);
    expect(defaultSettings.actionShortcuts).toEqual(defaultActionShortcuts);
    expect(Object.keys(defaultSettings.actions)).toHaveLength(13);
  });
});

describe("loadSettings", () => {
  it("on a first run takes the language from the browser", () => {
    withBrowserLanguages(["de-AT", "en"]);
    const settings = loadSettings();
    expect(settings.language).toBe("de");
    expect({ ...settings, language: "en" }).toEqual({ ...defaultSettings });
  });

  it.each([
    ["text that is not JSON", "{"],
    ["a JSON array", "[1,2]"],
    ["a JSON string", '"hello"'],
  ])("reads %s as the defaults with language en", (_name, text) => {
    withBrowserLanguages(["fr"]);
    store(text);
    expect(loadSettings()).toEqual({ ...defaultSettings });
  });

  type Row = [string, Record<string, unknown>, Partial<AppSettings>];
  const rows: Row[] = [
    ["maxHistoryItems 19.5 becomes 20", { maxHistoryItems: 19.5 }, { maxHistoryItems: 20 }],
    ["maxHistoryItems 250.9 rounds down", { maxHistoryItems: 250.9 }, { maxHistoryItems: 250 }],
    ["maxHistoryItems 501 becomes 20", { maxHistoryItems: 501 }, { maxHistoryItems: 20 }],
    ["maxHistoryItems as text becomes 20", { maxHistoryItems: "50" }, { maxHistoryItems: 20 }],
    ["minCopiedTextLength 0 stays", { minCopiedTextLength: 0 }, { minCopiedTextLength: 0 }],
    ["minCopiedTextLength -1 becomes 10", { minCopiedTextLength: -1 }, { minCopiedTextLength: 10 }],
    ["dailyTokenCap 0 stays", { dailyTokenCap: 0 }, { dailyTokenCap: 0 }],
    ["dailyTokenCap null becomes 100000", { dailyTokenCap: null }, { dailyTokenCap: 100000 }],
    ["clear timer turns history off", { clipboardClearSeconds: 30, historyEnabled: true }, { historyEnabled: false, clipboardClearSeconds: 30 }],
    ["legacy inline mode off", { inlineModeEnabled: false }, { inlineShortcutEnabled: false, inlineAutoShow: false }],
    ["legacy inline mode on, auto-show off", { inlineModeEnabled: true, inlineAutoShow: false }, { inlineShortcutEnabled: true, inlineAutoShow: false }],
    ["no legacy flag at all", {}, { inlineShortcutEnabled: true, inlineAutoShow: true }],
    ["new flags win over the legacy one", { inlineModeEnabled: false, inlineShortcutEnabled: true, inlineAutoShow: false }, { inlineShortcutEnabled: true, inlineAutoShow: false }],
    ["new shortcut flag with a broken auto-show", { inlineShortcutEnabled: false, inlineAutoShow: "yes" }, { inlineShortcutEnabled: false, inlineAutoShow: true }],
    ["gpt-5.4 becomes auto", { model: "gpt-5.4" }, { model: "auto" }],
    ["gpt-5.5 becomes auto", { model: "gpt-5.5" }, { model: "auto" }],
    ["gpt-5.2 becomes auto", { model: "gpt-5.2" }, { model: "auto" }],
    ["gpt-4o stays", { model: "gpt-4o" }, { model: "gpt-4o" }],
    ["unknown colour theme", { colorTheme: "neon" }, { colorTheme: "ember" }],
    ["known colour theme", { colorTheme: "forest" }, { colorTheme: "forest" }],
    ["unknown inline icon", { inlineActionIcon: "cat" }, { inlineActionIcon: "orvel" }],
    ["unknown action display", { actionDisplay: "grid" }, { actionDisplay: "label" }],
    ["palette display shortcut is not allowed", { paletteActionDisplay: "shortcut" }, { paletteActionDisplay: "label" }],
    ["palette display icon", { paletteActionDisplay: "icon" }, { paletteActionDisplay: "icon" }],
    ["unknown theme mode", { theme: "sepia" }, { theme: "system" }],
    ["empty language", { language: "" }, { language: "en" }],
    ["unknown language code is kept", { language: "xx" }, { language: "xx" }],
    ["blank ollama address", { ollamaBaseUrl: "   " }, { ollamaBaseUrl: "http://localhost:11434" }],
    ["ollama address stays untrimmed", { ollamaBaseUrl: " http://box:11434 " }, { ollamaBaseUrl: " http://box:11434 " }],
    ["non-boolean sound flag", { playCompletionSounds: "on" }, { playCompletionSounds: false }],
    ["non-boolean update flag", { autoCheckUpdates: 0 }, { autoCheckUpdates: true }],
    ["provider taken as stored", { provider: "openai" }, { provider: "openai" }],
  ];

  it.each(rows)("%s", (_name, storedValue, expected) => {
    store(storedValue);
    expect(loadSettings()).toMatchObject(expected);
  });

  it("normalises ignored apps entry by entry", () => {
    store({ ignoredApps: [{ name: "Foo", bundleId: "com.foo" }, { name: "", id: "x" }, "junk", { name: "Bar", id: "bar", path: 7, skipHistory: false }] });
    expect(loadSettings().ignoredApps).toEqual([
      { name: "Foo", id: "com.foo", path: null, skipHistory: true, skipInlineIcon: true, iconBase64: null },
      { name: "Bar", id: "bar", path: null, skipHistory: false, skipInlineIcon: true, iconBase64: null },
    ]);
  });

  it.each([
    ["a list whose only entry is invalid", [{ name: "", id: "x" }], []],
    ["an empty list", [], []],
    ["a non-list", "1password", defaultIgnoredApps],
  ])("ignored apps: %s", (_name, value, expected) => {
    store({ ignoredApps: value });
    expect(loadSettings().ignoredApps).toEqual(expected);
  });

  it("keeps valid action texts and drops incomplete ones", () => {
    store({ actions: { fix_grammar: { label: "Fix" }, summarize: { label: "Sum", instructions: "Be brief.", extra: 1 } } });
    const { actions } = loadSettings();
    expect(actions.fix_grammar).toEqual(defaultSettings.actions.fix_grammar);
    expect(actions.summarize).toEqual({ label: "Sum", instructions: "Be brief." });
  });

  it("overlays stored action shortcuts on the defaults", () => {
    store({ actionShortcuts: { expand: "", shorten: "Alt+9" } });
    const { actionShortcuts } = loadSettings();
    expect(actionShortcuts).toMatchObject({ fix_grammar: "Ctrl+1", expand: "", shorten: "Alt+9" });
  });

  it("never hands out a stored API key and keeps unknown keys", () => {
    store({ apiKey: "sk-old", futureFlag: 3, inlineModeEnabled: false });
    const settings = loadSettings();
    expect(settings).not.toHaveProperty("apiKey");
    expect(settings.futureFlag).toBe(3);
    expect(settings.inlineModeEnabled).toBe(false);
  });

  it("is idempotent: loading what it saved gives the same settings", () => {
    store({ maxHistoryItems: 250.9, inlineModeEnabled: false, model: "gpt-5.2", clipboardClearSeconds: 20 });
    const first = loadSettings();
    persistSettings(first);
    expect(loadSettings()).toEqual(first);
  });
});

describe("mergeSettings", () => {
  const base = { ...defaultSettings } as AppSettings;
  it.each([
    ["history on resets the clear timer", { ...base, clipboardClearSeconds: 60, historyEnabled: false }, { historyEnabled: true }, { historyEnabled: true, clipboardClearSeconds: 0 }],
    ["a clear timer turns history off", base, { clipboardClearSeconds: 20 }, { historyEnabled: false, clipboardClearSeconds: 20 }],
    ["a zero timer leaves history alone", base, { clipboardClearSeconds: 0 }, { historyEnabled: true, clipboardClearSeconds: 0 }],
    ["an unrelated patch", base, { theme: "dark" }, { theme: "dark", historyEnabled: true }],
  ])("%s", (_name, current, patch, expected) => {
    const result = mergeSettings(current, patch);
    expect(result).toMatchObject(expected);
    expect(result).not.toBe(current);
  });
});

describe("storage writes", () => {
  it("the main window's write keeps the palette mode another window stored", () => {
    store({ paletteActionDisplay: "icon", theme: "dark" });
    persistSettings({ ...loadSettings(), paletteActionDisplay: "label", theme: "light" });
    expect(stored()).toMatchObject({ paletteActionDisplay: "icon", theme: "light" });
  });

  it("a small window changes only the palette field", () => {
    store({ theme: "dark", futureFlag: true, maxHistoryItems: 19.5 });
    storePaletteActionDisplay("icon");
    expect(stored()).toEqual({ theme: "dark", futureFlag: true, maxHistoryItems: 19.5, paletteActionDisplay: "icon" });
  });

  it("keeps an old stored API key until it has moved, then drops it", () => {
    store({ apiKey: "sk-legacy", theme: "dark" });
    persistSettings(loadSettings());
    expect(storedLegacyApiKey()).toBe("sk-legacy");
    dropLegacyApiKey();
    expect(storedLegacyApiKey()).toBeUndefined();
    expect(stored()).toMatchObject({ theme: "dark" });
    persistSettings(loadSettings());
    expect(stored()).not.toHaveProperty("apiKey");
  });

  it("a failing storage area leaves the settings in memory untouched", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    const settings = loadSettings();
    expect(persistSettings(settings)).toBe(false);
  });
});
