import { defaultSettings } from "../settings/settings";
import { dailyCapReached, providerDisplayName, providerModelLabel, toAiSettings } from "./providers";

describe("dailyCapReached", () => {
  it.each<[string, number, number, boolean]>([
    ["openai", 100_000, 100_000, true],
    ["openai", 99_999, 100_000, false],
    ["anthropic", 1_000, 1_000, true],
    ["anthropic", 999, 1_000, false],
    ["openai", 5_000_000, 0, false],
    ["managed", 5_000_000, 1_000, false],
    ["ollama", 5_000_000, 1_000, false],
    ["mock", 5_000_000, 1_000, false],
    ["unknown", 5_000_000, 1_000, false],
  ])("%s with %d of %d tokens: %s", (provider, used, cap, expected) => {
    expect(dailyCapReached(provider, used, cap)).toBe(expected);
  });
});

describe("provider names", () => {
  it.each([
    ["mock", "Mock"],
    ["openai", "OpenAI"],
    ["anthropic", "Anthropic"],
    ["ollama", "Ollama"],
    ["managed", "Tavimore Managed AI"],
    ["other", undefined],
  ])("%s is %s", (id, name) => {
    expect(providerDisplayName(id)).toBe(name);
  });

  it.each([
    ["openai", "gpt-4o", "OpenAI · gpt-4o"],
    ["ollama", "llama3.2", "Ollama · llama3.2"],
    ["anthropic", "", "Anthropic"],
    ["managed", "auto", "Tavimore Managed AI"],
    ["mock", "auto", "Mock"],
  ])("%s with model %j reads %s", (provider, model, label) => {
    expect(providerModelLabel({ provider, model })).toBe(label);
  });

  it("projects the four AI fields", () => {
    expect(toAiSettings({ ...defaultSettings, provider: "ollama", model: "m", translateTo: "Thai", ollamaBaseUrl: "http://x" })).toEqual({
      provider: "ollama",
      model: "m",
      translateTo: "Thai",
      ollamaBaseUrl: "http://x",
    });
  });
});
