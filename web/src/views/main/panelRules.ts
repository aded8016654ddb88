/** Whether the current provider cannot run actions until the user sets it up (or chooses one). */
export function needsProviderSetup(provider: string, hasApiKey: boolean, ollamaModels: readonly string[], chosen = true): boolean {
  if (!chosen) return true;
  if (provider === "ollama") return ollamaModels.length === 0;
  if (provider === "openai" || provider === "anthropic") return !hasApiKey;
  return false;
}

/** Whether the panel still waits for the first answer on the provider's stored key. */
export function providerKeyPending(provider: string, apiKeyKnown: boolean): boolean {
  return (provider === "openai" || provider === "anthropic") && !apiKeyKnown;
}

/** The provider banner's text key; any provider without its own text is "coming soon". */
export function providerBannerKey(provider: string, chosen = true): string {
  if (!chosen) return "panel.chooseProvider";
  switch (provider) {
    case "openai":
      return "panel.openaiKeyMissing";
    case "anthropic":
      return "panel.anthropicKeyMissing";
    case "ollama":
      return "panel.ollamaNotReady";
    default:
      return "panel.providerComingSoon";
  }
}


/** Words of the trimmed result; a failure text counts none. */
export function resultWordCount(result: string): number {
  const trimmed = result.trim();
  if (trimmed === "" || result.startsWith("Error:")) return 0;
  return trimmed.split(/\s+/).length;
}

export type ResultTone = "warn" | "broken" | "ok" | "idle";

export function resultTone(result: string, working: boolean): ResultTone {
  if (working) return "warn";
  if (result.startsWith("Error:")) return "broken";
  return result === "" ? "idle" : "ok";
}
