import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import { configuredActions } from "../catalogues/actions";
import { translations } from "../i18n/i18n";
import { defaultSettings } from "../settings/settings";
import { useActionRunner } from "./useActionRunner";

function renderRunner(writeText: (text: string) => Promise<void>) {
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  const actions = Object.fromEntries(configuredActions(defaultSettings.actions, (k) => translations().t(k)).map((a) => [a.id, a]));
  return renderHook(() => {
    const [result, setResult] = useState("");
    const [status, setStatus] = useState("");
    const runner = useActionRunner({
      readInput: () => "First sentence. Second sentence.",
      settings: { ...defaultSettings, provider: "openai" },
      hasClipboardImage: true,
      actionById: actions,
      saveHistory: async () => ({ kept: true, id: 1, reason: null, rowCount: 1 }),
      lastClipboardRef: { current: "" },
      setImageThumbnail: () => {},
      result,
      setResult,
      selectedAction: "fix_grammar",
      setSelectedAction: () => {},
      setWorking: () => {},
      setStatus,
      setNotice: () => {},
      confirm: async () => true,
      refreshAccountStatus: () => {},
    });
    return { runner, result, status };
  });
}

describe("action runs in a plain browser", () => {
  it("answer with the offline samples and never ask for usage", async () => {
    const { result } = renderRunner(async () => {});
    await act(async () => result.current.runner.runAction("summarize"));
    expect(result.current.result).toBe("Summary:\nFirst sentence.");
    expect(result.current.status).toBe("Summarize result is ready");
    expect(await result.current.runner.refreshAiUsage()).toBeUndefined();
    await act(async () => result.current.runner.runAction("describe_image"));
    expect(result.current.result.startsWith("Image description:\n")).toBe(true);
  });

  it("copy and paste-back write through the page's clipboard", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    const { result } = renderRunner(writeText);
    await act(async () => result.current.runner.runAction("fix_grammar"));
    await act(async () => result.current.runner.copyResult());
    expect(result.current.status).toBe("Copied");
    await act(async () => result.current.runner.copyAndPasteResult());
    expect(result.current.status).toBe("Copied (paste-back is only available in the installed app)");
    expect(writeText).toHaveBeenCalledTimes(2);
    writeText.mockRejectedValue(new Error("denied"));
    await act(async () => result.current.runner.copyAndPasteResult());
    expect(result.current.status).toBe("Something went wrong: denied");
  });
});
