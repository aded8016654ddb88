// Web storage that never throws: a blocked or full storage area reads as empty and drops writes.

export const storageKeys = {
  settings: "tavimore:settings",
  history: "tavimore:history",
  mockClipboardImage: "tavimore:mock-clipboard-image",
  lastSettingsTab: "tavimore:lastSettingsTab",
  welcomeTour: "tavimore:welcomeTour",
  hasSeenAutoShowTip: "tavimore:hasSeenAutoShowTip",
  hasSeenUacWarning: "tavimore:hasSeenUacWarning",
  signInBannerDismissed: "tavimore:signInBannerDismissed",
  openaiModels: "tavimore:openai-models",
  ollamaModels: "tavimore:ollama-models",
  inlineFavorites: "tavimore:inlineFavorites",
} as const;

export function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Returns whether the write landed. */
export function writeStorage(key: string, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeStorage(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // nothing stored, nothing to remove
  }
}
