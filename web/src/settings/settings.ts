import { defaultActionConfigs, defaultActionShortcuts, type ActionConfig } from "../catalogues/actions";
import {
  colorThemeIds,
  inlineActionIcons,
  themeModes,
  type ActionDisplay,
  type PaletteActionDisplay,
} from "../catalogues/appearance";
import { defaultGlobalShortcuts, defaultIgnoredApps } from "../catalogues/defaults";
import { detectBrowserLanguage } from "../i18n/language";
import { readStorage, storageKeys, writeStorage } from "./storage";
import type { AppSettings, IgnoredAppEntry } from "./types";

export const defaultSettings: Readonly<AppSettings> = Object.freeze({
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
  ...defaultGlobalShortcuts,
  voicePillAutoShow: false,
  autoCheckUpdates: true,
  actionDisplay: "label",
  paletteActionDisplay: "label",
  ignoredApps: defaultIgnoredApps as IgnoredAppEntry[],
  actionShortcuts: defaultActionShortcuts as Record<string, string>,
  actions: defaultActionConfigs as Record<string, ActionConfig>,
  showMenuBarIcon: true,
  showDockIcon: true,
});

const retiredModels = new Set(["gpt-5.5", "gpt-5.4", "gpt-5.2"]);

type Raw = Record<string, unknown>;

function isObject(value: unknown): value is Raw {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function nonEmptyString(value: unknown): value is string {
  return typeof value === "string" && value.length > 0;
}

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function oneOf<T extends string>(value: unknown, allowed: readonly string[], fallback: T): T {
  return typeof value === "string" && allowed.includes(value) ? (value as T) : fallback;
}

function freshDefaults(): AppSettings {
  return {
    ...defaultSettings,
    ignoredApps: defaultIgnoredApps.map((entry) => ({ ...entry })),
    actionShortcuts: { ...defaultActionShortcuts },
    actions: Object.fromEntries(Object.entries(defaultActionConfigs).map(([id, c]) => [id, { ...c }])),
  };
}

export function normalizeIgnoredApp(value: unknown): IgnoredAppEntry | undefined {
  if (!isObject(value)) return undefined;
  if (!nonEmptyString(value.name)) return undefined;
  const id = nonEmptyString(value.id) ? value.id : nonEmptyString(value.bundleId) ? value.bundleId : undefined;
  if (id === undefined) return undefined;
  return {
    name: value.name,
    id,
    path: typeof value.path === "string" ? value.path : null,
    skipHistory: booleanOr(value.skipHistory, true),
    skipInlineIcon: booleanOr(value.skipInlineIcon, true),
    iconBase64: typeof value.iconBase64 === "string" ? value.iconBase64 : null,
  };
}

export function sanitizeActionConfigs(value: unknown): Record<string, ActionConfig> {
  if (!isObject(value)) return {};
  const result: Record<string, ActionConfig> = {};
  for (const [id, entry] of Object.entries(value)) {
    if (isObject(entry) && typeof entry.label === "string" && typeof entry.instructions === "string") {
      result[id] = { label: entry.label, instructions: entry.instructions };
    }
  }
  return result;
}

export function normalizeActionDisplay(value: unknown): ActionDisplay {
  return oneOf<ActionDisplay>(value, ["icon", "label", "shortcut"], "label");
}

export function normalizePaletteActionDisplay(value: unknown): PaletteActionDisplay {
  return oneOf<PaletteActionDisplay>(value, ["icon", "label"], "label");
}

function stringValues(value: unknown): Record<string, string> {
  if (!isObject(value)) return {};
  return Object.fromEntries(Object.entries(value).filter(([, v]) => typeof v === "string")) as Record<string, string>;
}

/** Current overlaid by patch; history recording and timed clipboard clearing exclude each other. */
export function mergeSettings(current: AppSettings, patch: Partial<AppSettings>): AppSettings {
  const result: AppSettings = { ...current, ...patch };
  if (typeof patch.clipboardClearSeconds === "number" && patch.clipboardClearSeconds > 0) result.historyEnabled = false;
  if (patch.historyEnabled === true) result.clipboardClearSeconds = 0;
  return result;
}

/** Reads the stored object as is; undefined when missing, empty, not JSON or not an object. */
export function readStoredObject(): Raw | undefined {
  const text = readStorage(storageKeys.settings);
  if (!text) return undefined;
  try {
    const parsed: unknown = JSON.parse(text);
    return isObject(parsed) ? parsed : undefined;
  } catch {
    return undefined;
  }
}

export function isFirstRunNow(): boolean {
  return !readStorage(storageKeys.settings);
}

export function loadSettings(): AppSettings {
  const text = readStorage(storageKeys.settings);
  if (!text) return { ...freshDefaults(), language: detectBrowserLanguage() };
  const stored = readStoredObject();
  if (!stored) return freshDefaults();

  const parsed: Raw = { ...stored };
  delete parsed.apiKey;

  const maxItems = parsed.maxHistoryItems;
  const minLength = parsed.minCopiedTextLength;
  const cap = parsed.dailyTokenCap;
  const defaults = freshDefaults();
  const result = { ...defaults, ...parsed } as AppSettings;

  result.ignoredApps = Array.isArray(parsed.ignoredApps)
    ? parsed.ignoredApps.map(normalizeIgnoredApp).filter((e): e is IgnoredAppEntry => e !== undefined)
    : defaults.ignoredApps;
  result.maxHistoryItems = isFiniteNumber(maxItems) && maxItems >= 20 && maxItems <= 500 ? Math.floor(maxItems) : 20;
  result.minCopiedTextLength = isFiniteNumber(minLength) && minLength >= 0 ? minLength : 10;
  result.dailyTokenCap = isFiniteNumber(cap) && cap >= 0 ? cap : 100000;

  if (typeof result.model === "string" && retiredModels.has(result.model)) result.model = "auto";

  if (typeof parsed.inlineShortcutEnabled === "boolean") {
    result.inlineShortcutEnabled = parsed.inlineShortcutEnabled;
    result.inlineAutoShow = booleanOr(parsed.inlineAutoShow, true);
  } else {
    const legacy = parsed.inlineModeEnabled !== false;
    result.inlineShortcutEnabled = legacy;
    result.inlineAutoShow = legacy && parsed.inlineAutoShow !== false;
  }

  result.inlineActionIcon = oneOf(parsed.inlineActionIcon, inlineActionIcons.map((i) => i.id), "orvel");
  result.theme = oneOf(parsed.theme, themeModes, "system");
  result.compactMiniPalette = booleanOr(parsed.compactMiniPalette, true);
  result.showRecentActivity = booleanOr(parsed.showRecentActivity, false);
  result.language = nonEmptyString(parsed.language) ? parsed.language : "en";
  result.playCompletionSounds = booleanOr(parsed.playCompletionSounds, false);
  result.ollamaBaseUrl =
    typeof parsed.ollamaBaseUrl === "string" && parsed.ollamaBaseUrl.trim() !== ""
      ? parsed.ollamaBaseUrl
      : defaults.ollamaBaseUrl;
  result.autoCheckUpdates = booleanOr(parsed.autoCheckUpdates, true);
  result.voicePillAutoShow = booleanOr(parsed.voicePillAutoShow, false);
  result.actionDisplay = normalizeActionDisplay(parsed.actionDisplay);
  result.paletteActionDisplay = normalizePaletteActionDisplay(parsed.paletteActionDisplay);
  result.colorTheme = oneOf(parsed.colorTheme, colorThemeIds, "ember");
  result.actionShortcuts = { ...defaults.actionShortcuts, ...stringValues(parsed.actionShortcuts) };
  result.actions = { ...defaults.actions, ...sanitizeActionConfigs(parsed.actions) };

  if (typeof result.clipboardClearSeconds === "number" && result.clipboardClearSeconds > 0) {
    return mergeSettings(result, { clipboardClearSeconds: result.clipboardClearSeconds });
  }
  return result;
}

/**
 * The main window's write of its whole settings state. The palette display mode is the
 * one field other windows write, so the stored value wins. A provider key left by an older
 * version stays stored until it has reached the credential store (see dropLegacyApiKey).
 */
export function persistSettings(settings: AppSettings): boolean {
  // read once: a typed setting is written at every key
  const stored = readStoredObject();
  const toWrite: Raw = { ...settings, paletteActionDisplay: normalizePaletteActionDisplay(stored?.paletteActionDisplay) };
  delete toWrite.apiKey;
  const legacyKey = stored?.apiKey;
  if (nonEmptyString(legacyKey)) toWrite.apiKey = legacyKey;
  return writeStorage(storageKeys.settings, JSON.stringify(toWrite));
}

/** The legacy provider key as stored by older versions, if any. */
export function storedLegacyApiKey(): string | undefined {
  const key = readStoredObject()?.apiKey;
  return nonEmptyString(key) ? key : undefined;
}

/** Called once the legacy key is safely in the credential store. */
export function dropLegacyApiKey(): void {
  const stored = readStoredObject();
  if (!stored || !("apiKey" in stored)) return;
  delete stored.apiKey;
  writeStorage(storageKeys.settings, JSON.stringify(stored));
}

/** A secondary window's one write: only the palette display mode changes in the stored object. */
export function storePaletteActionDisplay(mode: PaletteActionDisplay): void {
  const stored = readStoredObject();
  const base: Raw = stored ?? { ...loadSettings() };
  writeStorage(storageKeys.settings, JSON.stringify({ ...base, paletteActionDisplay: mode }));
}
