import type { AiSettings, AppSettings } from "../settings/types";

export interface ProviderEntry {
  id: string;
  label: string;
  hint: string;
  enabled: boolean;
}

export const providerList: readonly ProviderEntry[] = [
  { id: "mock", label: "Mock", hint: "Local demo provider", enabled: true },
  { id: "managed", label: "Tavimore Managed AI", hint: "AI included — no API key", enabled: true },
  { id: "openai", label: "OpenAI", hint: "Cloud models", enabled: true },
  { id: "anthropic", label: "Anthropic", hint: "Cloud models", enabled: true },
  { id: "ollama", label: "Ollama", hint: "Local models", enabled: true },
];

const tokenCappedProviders: readonly string[] = ["openai", "anthropic"];
const voiceProviders: readonly string[] = ["openai", "managed"];
const modelProviders: readonly string[] = ["openai", "anthropic", "ollama"];

export function toAiSettings(settings: AppSettings): AiSettings {
  return {
    provider: settings.provider,
    model: settings.model,
    translateTo: settings.translateTo,
    ollamaBaseUrl: settings.ollamaBaseUrl,
  };
}

export function providerDisplayName(id: string): string | undefined {
  return providerList.find((p) => p.id === id)?.label;
}

export function providerModelLabel(settings: Pick<AppSettings, "provider" | "model">): string {
  const name = providerDisplayName(settings.provider) ?? "";
  if (modelProviders.includes(settings.provider) && settings.model !== "") return `${name} · ${settings.model}`;
  return name;
}

/** Only OpenAI and Anthropic are capped; a cap of 0 means no cap. */
export function dailyCapReached(provider: string, usedTokens: number, cap: number): boolean {
  return tokenCappedProviders.includes(provider) && cap > 0 && usedTokens >= cap;
}

export function isTokenCapped(provider: string): boolean {
  return tokenCappedProviders.includes(provider);
}

/**
 * Whether a provider is chosen. The stored default is the managed service; in a build without a managed
 * deployment that default is no choice at all (nothing could answer), so the person is asked to choose.
 */
export function providerChosen(provider: string, managedDeployment: boolean | undefined): boolean {
  return !(provider === "managed" && managedDeployment === false);
}

/** Voice notes need OpenAI or the managed service, and the managed service only in a build that has it. */
export function supportsVoice(provider: string, managedDeployment: boolean | undefined): boolean {
  return providerChosen(provider, managedDeployment) && voiceProviders.includes(provider);
}
