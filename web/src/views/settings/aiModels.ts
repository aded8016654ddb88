import { readStorage, storageKeys, writeStorage } from "../../settings/storage";

export const openAiFixedModels: readonly string[] = ["auto", "gpt-4o-mini", "gpt-4o", "gpt-4.1-mini", "gpt-4.1", "o4-mini", "o3-mini"];
export const openAiAutoPreference: readonly string[] = ["gpt-4o-mini", "gpt-4.1-mini", "gpt-4o", "gpt-4.1", "o4-mini"];
export const anthropicModels: readonly string[] = ["claude-sonnet-4-6", "claude-opus-4-8", "claude-haiku-4-5-20251001"];
export const anthropicDefaultModel = "claude-sonnet-4-6";
export const ollamaMockModels: readonly string[] = ["llama3.2:latest", "qwen2.5:latest"];

const modelCacheMaxAge = 86_400_000;
/** The largest daily token cap the field accepts. */
export const maxDailyTokenCap = 10_000_000;

function stringList(value: unknown): string[] | undefined {
  return Array.isArray(value) && value.every((v) => typeof v === "string") ? value : undefined;
}

/** The cached OpenAI list when it was fetched at most 24 h before `now`. */
export function readOpenAiModelCache(now: number): string[] | undefined {
  try {
    const parsed: unknown = JSON.parse(readStorage(storageKeys.openaiModels) ?? "");
    if (typeof parsed !== "object" || parsed === null) return undefined;
    const { fetchedAt, models } = parsed as { fetchedAt?: unknown; models?: unknown };
    const list = stringList(models);
    if (typeof fetchedAt !== "number" || !list || now - fetchedAt > modelCacheMaxAge) return undefined;
    return list;
  } catch {
    return undefined;
  }
}

export function writeOpenAiModelCache(models: readonly string[], now: number): void {
  writeStorage(storageKeys.openaiModels, JSON.stringify({ fetchedAt: now, models }));
}

export function readOllamaModelCache(): string[] {
  try {
    return stringList(JSON.parse(readStorage(storageKeys.ollamaModels) ?? "")) ?? [];
  } catch {
    return [];
  }
}

export function writeOllamaModelCache(models: readonly string[]): void {
  writeStorage(storageKeys.ollamaModels, JSON.stringify(models));
}

export function initialOpenAiModels(now: number): string[] {
  return readOpenAiModelCache(now) ?? openAiFixedModels.filter((m) => m !== "auto");
}

export interface ModelLists {
  availableModels: readonly string[];
  ollamaModels: readonly string[];
}

export function modelChoices(provider: string, lists: ModelLists): readonly string[] {
  if (provider === "anthropic") return anthropicModels;
  if (provider === "ollama") return lists.ollamaModels;
  return lists.availableModels;
}

/** What "auto" stands for, as far as the pane can tell; the back end makes its own choice. */
export function autoModelFor(provider: string, lists: ModelLists): string {
  if (provider === "anthropic") return anthropicDefaultModel;
  if (provider === "ollama") return lists.ollamaModels[0] ?? "";
  const preferred = openAiAutoPreference.find((m) => lists.availableModels.includes(m));
  return preferred ?? lists.availableModels[0] ?? "gpt-4o-mini";
}

export function autoModelLabel(provider: string, lists: ModelLists): string {
  if (provider === "ollama" && lists.ollamaModels.length === 0) return "No models — pull one with `ollama pull llama3.2`";
  return `Auto — ${autoModelFor(provider, lists)} (recommended)`;
}

/** The cap a typed text stands for, or undefined when the edit is refused. */
export function tokenCapFromInput(text: string): number | undefined {
  const digits = text.replace(/[^0-9]/g, "");
  const value = digits === "" ? 0 : Number.parseInt(digits, 10);
  return value <= maxDailyTokenCap ? value : undefined;
}
