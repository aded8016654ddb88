import {
  autoModelFor,
  autoModelLabel,
  initialOpenAiModels,
  modelChoices,
  readOllamaModelCache,
  readOpenAiModelCache,
  tokenCapFromInput,
  writeOllamaModelCache,
  writeOpenAiModelCache,
} from "./aiModels";

const hour = 3_600_000;
const now = 1_800_000_000_000;
const fixedWithoutAuto = ["gpt-4o-mini", "gpt-4o", "gpt-4.1-mini", "gpt-4.1", "o4-mini", "o3-mini"];

describe("OpenAI model cache", () => {
  it.each([
    ["fresh", now - 23 * hour, ["gpt-x"]],
    ["exactly a day old", now - 24 * hour, ["gpt-x"]],
    ["25 hours old", now - 25 * hour, undefined],
  ])("a %s list", (_name, fetchedAt, expected) => {
    writeOpenAiModelCache(["gpt-x"], fetchedAt);
    expect(readOpenAiModelCache(now)).toEqual(expected);
    expect(initialOpenAiModels(now)).toEqual(expected ?? fixedWithoutAuto);
  });

  it.each(["not json", "[]", '{"fetchedAt":"x","models":[]}', '{"fetchedAt":1,"models":[1]}'])(
    "ignores %j without deleting it",
    (text) => {
      window.localStorage.setItem("tavimore:openai-models", text);
      expect(readOpenAiModelCache(now)).toBeUndefined();
      expect(window.localStorage.getItem("tavimore:openai-models")).toBe(text);
    },
  );
});

describe("Ollama model cache", () => {
  it.each([
    ['["a","b"]', ["a", "b"]],
    ["{}", []],
    ["[1]", []],
    ["garbage", []],
  ])("%j reads %j", (text, expected) => {
    window.localStorage.setItem("tavimore:ollama-models", text);
    expect(readOllamaModelCache()).toEqual(expected);
  });

  it("round-trips, an empty list included", () => {
    writeOllamaModelCache([]);
    expect(readOllamaModelCache()).toEqual([]);
    writeOllamaModelCache(["llama3.2:latest"]);
    expect(readOllamaModelCache()).toEqual(["llama3.2:latest"]);
  });
});

describe("model choices and the auto label", () => {
  const lists = { availableModels: fixedWithoutAuto, ollamaModels: ["llama3.2:latest", "qwen2.5:latest"] };
  it.each([
    ["anthropic", lists, "Auto — claude-sonnet-4-6 (recommended)"],
    ["ollama", lists, "Auto — llama3.2:latest (recommended)"],
    ["ollama", { ...lists, ollamaModels: [] }, "No models — pull one with `ollama pull llama3.2`"],
    ["openai", lists, "Auto — gpt-4o-mini (recommended)"],
    ["openai", { ...lists, availableModels: ["o3-mini", "gpt-4.1-mini"] }, "Auto — gpt-4.1-mini (recommended)"],
    ["openai", { ...lists, availableModels: ["o3-mini"] }, "Auto — o3-mini (recommended)"],
    ["openai", { ...lists, availableModels: [] }, "Auto — gpt-4o-mini (recommended)"],
  ])("%s: %s", (provider, given, label) => {
    expect(autoModelLabel(provider, given)).toBe(label);
  });

  it("offers each provider its own list", () => {
    expect(modelChoices("anthropic", lists)).toEqual(["claude-sonnet-4-6", "claude-opus-4-8", "claude-haiku-4-5-20251001"]);
    expect(modelChoices("ollama", lists)).toEqual(lists.ollamaModels);
    expect(modelChoices("openai", lists)).toEqual(fixedWithoutAuto);
    expect(autoModelFor("ollama", { ...lists, ollamaModels: [] })).toBe("");
  });
});

describe("tokenCapFromInput", () => {
  it.each<[string, number | undefined]>([
    ["12,5a00", 12500],
    ["100.000", 100000],
    ["", 0],
    ["abc", 0],
    ["10000000", 10_000_000],
    ["10,000,001", undefined],
    ["99999999999999999999", undefined],
    ["007", 7],
  ])("%j gives %j", (text, expected) => {
    expect(tokenCapFromInput(text)).toBe(expected);
  });
});
