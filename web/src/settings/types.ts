import type { ActionConfig } from "../catalogues/actions";
import type { ActionDisplay, PaletteActionDisplay } from "../catalogues/appearance";

export interface IgnoredAppEntry {
  name: string;
  id: string;
  path: string | null;
  skipHistory: boolean;
  skipInlineIcon: boolean;
  iconBase64: string | null;
}

export type ProviderId = "mock" | "managed" | "openai" | "anthropic" | "ollama";

export interface AppSettings {
  provider: string;
  model: string;
  translateTo: string;
  colorTheme: string;
  ollamaBaseUrl: string;
  launchAtLogin: boolean;
  historyEnabled: boolean;
  clipboardClearSeconds: number;
  historyCardsCollapsed: boolean;
  maxHistoryItems: number;
  dailyTokenCap: number;
  historyTimestampFormat: string;
  theme: string;
  language: string;
  minCopiedTextLength: number;
  avoidDuplicates: boolean;
  saveAiResults: boolean;
  playCompletionSounds: boolean;
  inlineAutoShow: boolean;
  inlineShortcutEnabled: boolean;
  inlineActionIcon: string;
  compactMiniPalette: boolean;
  showRecentActivity: boolean;
  settingsRailCollapsed: boolean;
  globalShortcut: string;
  inlineShortcut: string;
  captureShortcut: string;
  voiceShortcut: string;
  voicePillAutoShow: boolean;
  autoCheckUpdates: boolean;
  actionDisplay: ActionDisplay;
  paletteActionDisplay: PaletteActionDisplay;
  ignoredApps: IgnoredAppEntry[];
  actionShortcuts: Record<string, string>;
  actions: Record<string, ActionConfig>;
  showMenuBarIcon: boolean;
  showDockIcon: boolean;
  /** Keys written by other versions stay in the object and are written back unchanged. */
  [unknownKey: string]: unknown;
}

export interface AiSettings {
  provider: string;
  model: string;
  translateTo: string;
  ollamaBaseUrl: string;
}
