import type { IgnoredAppEntry } from "../settings/types";

function passwordManager(name: string, id: string): IgnoredAppEntry {
  return { name, id, path: null, skipHistory: true, skipInlineIcon: true, iconBase64: null };
}

export const defaultIgnoredApps: readonly IgnoredAppEntry[] = [
  passwordManager("1Password", "1password"),
  passwordManager("Bitwarden", "bitwarden"),
  passwordManager("KeePassXC", "keepassxc"),
  passwordManager("KeePass", "keepass"),
  passwordManager("LastPass", "lastpass"),
  passwordManager("Dashlane", "dashlane"),
];

/** Default global shortcuts, in the accelerator text the shortcut recorder produces. */
export const defaultGlobalShortcuts = {
  globalShortcut: "Alt+V",
  inlineShortcut: "Alt+Shift+V",
  captureShortcut: "Alt+Shift+S",
  voiceShortcut: "Alt+Shift+R",
} as const;

export const toggleDefaultLabels: Readonly<Record<string, string>> = {
  historyEnabled: "History",
  avoidDuplicates: "Duplicate avoidance",
  saveAiResults: "Save AI results to history",
  playCompletionSounds: "Completion sounds",
  inlineAutoShow: "Auto-show floating icon",
  inlineShortcutEnabled: "Inline shortcut",
  compactMiniPalette: "Compact mini palette",
  showRecentActivity: "Recent Activity strip",
};
