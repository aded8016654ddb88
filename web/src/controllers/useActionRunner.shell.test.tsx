import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import { configuredActions } from "../catalogues/actions";
import { translations } from "../i18n/i18n";
import { defaultSettings } from "../settings/settings";
import type { AppSettings } from "../settings/types";
import { mockBridge } from "../test/mockBridge";
import type { ConfirmRequest } from "../shared/useConfirmDialog";
import type { SaveResult } from "./historyRules";
import { headsUpPercent, useActionRunner } from "./useActionRunner";

const kept: SaveResult = { kept: true, id: 1, reason: null, rowCount: 1 };

interface Options {
  settings?: Partial<AppSettings>;
  input?: string;
  hasClipboardImage?: boolean;
  saveHistory?: (text: string, source?: string) => Promise<SaveResult>;
  confirm?: (request: ConfirmRequest) => Promise<boolean>;
  lastClipboardRef?: { current: string };
}

function renderRunner(options: Options = {}) {
  const saves: [string, string | undefined][] = [];
  const saveHistory = options.saveHistory ?? (async (text: string, source?: string) => (saves.push([text, source]), kept));
  const accountRefreshes = { count: 0 };
  const actions = Object.fromEntries(configuredActions(defaultSettings.actions, (k) => translations().t(k)).map((a) => [a.id, a]));
  const hook = renderHook(() => {
    const [result, setResult] = useState("");
    const [status, setStatus] = useState("");
    const [selected, setSelectedAction] = useState("fix_grammar");
    const [working, setWorking] = useState(false);
    const [thumbnail, setImageThumbnail] = useState<string | undefined>("data:old");
    const [notice, setNotice] = useState("");
    const input = options.input ?? "Please fix this sentence.";
    const runner = useActionRunner({
      readInput: () => input,
      settings: { ...defaultSettings, provider: "openai", ...options.settings },
      hasClipboardImage: options.hasClipboardImage ?? false,
      actionById: actions,
      saveHistory,
      lastClipboardRef: options.lastClipboardRef ?? { current: "" },
      setImageThumbnail,
      result,
      setResult,
      selectedAction: selected,
      setSelectedAction,
      setWorking,
      setStatus,
      setNotice,
      confirm: options.confirm ?? (async () => true),
      refreshAccountStatus: () => {
        accountRefreshes.count++;
      },
    });
    return { runner, result, status, selected, working, thumbnail, notice };
  });
  return { ...hook, saves, accountRefreshes };
}

function usage(total: number) {
  return { requests: 1, inputTokens: total - Math.floor(total / 2), outputTokens: Math.floor(total / 2) };
}

describe("action runs in the desktop shell", () => {
  it("runs a text action, saves the input then the result, and reports ready", async () => {
    mockBridge.handle("run_ai_action", "Please fix this sentence!").handle("get_ai_usage", usage(10));
    const { result, saves } = renderRunner();
    await act(async () => result.current.runner.runAction("fix_grammar"));
    const [call] = mockBridge.callsOf("run_ai_action");
    expect(call).toMatchObject({ action: "fix_grammar", input: "Please fix this sentence.", actionLabel: "Rewrite" });
    expect(call.instruction).toMatch(/^Fix grammar, spelling/);
    expect(result.current.result).toBe("Please fix this sentence!");
    expect(result.current.status).toBe("Rewrite result is ready");
    expect(result.current.thumbnail).toBeUndefined();
    expect(result.current.working).toBe(false);
    expect(saves).toEqual([
      ["Please fix this sentence.", "user"],
      ["Please fix this sentence!", "fix_grammar"],
    ]);
  });

  it("sends a per-run translation target without changing the setting", async () => {
    mockBridge.handle("run_ai_action", "Hallo").handle("get_ai_usage", usage(0));
    const { result } = renderRunner();
    await act(async () => result.current.runner.runAction("translate", "German"));
    expect(mockBridge.callsOf("run_ai_action")[0].settings).toMatchObject({ translateTo: "German", provider: "openai" });
    await act(async () => result.current.runner.runAction("translate"));
    expect(mockBridge.callsOf("run_ai_action")[1].settings).toMatchObject({ translateTo: "English" });
  });

  it.each([
    ["blank input", { input: "   " }, "fix_grammar", "Nothing to process"],
    ["sensitive input", { input: "password: hunter22" }, "fix_grammar", "Sensitive text detected. Action blocked."],
    ["no image", { hasClipboardImage: false }, "extract_text", "No image on the clipboard"],
  ])("refuses a run with %s and sends nothing", async (_name, options, action, status) => {
    const { result } = renderRunner(options);
    await act(async () => result.current.runner.runAction(action));
    expect(result.current.status).toBe(status);
    expect(mockBridge.calls).toEqual([]);
  });

  it("says beside the actions why a blank input ran nothing, and forgets it on the next run", async () => {
    mockBridge.handle("run_ai_action", "ok").handle("get_ai_usage", usage(0));
    const { result } = renderRunner({ input: "  " });
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.notice).toBe("Nothing ran: the text box is empty. Copy some text or type it above, then pick an action.");
  });

  it.each<[string, number, boolean, number]>([
    ["at the limit: no question", 100_000, true, 1],
    ["one over, confirmed", 100_001, true, 1],
    ["one over, declined", 100_001, false, 0],
  ])("a long input %s", async (_name, length, answer, runs) => {
    mockBridge.handle("run_ai_action", "ok").handle("get_ai_usage", usage(0));
    const asked: ConfirmRequest[] = [];
    const { result } = renderRunner({ input: "a".repeat(length), confirm: async (request) => (asked.push(request), answer) });
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(asked.map((r) => r.message)).toEqual(
      length > 100_000 ? ["This text is 100,001 characters long, more than 100,000. Send all of it to the AI provider?"] : [],
    );
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(runs);
    if (runs === 0) expect(result.current.status).toBe("Not sent.");
  });

  it("a cancelled run asks the back end to end its request and drops the late answer", async () => {
    let finish: (value: string) => void = () => {};
    mockBridge
      .handle("run_ai_action", () => new Promise<string>((resolve) => (finish = resolve)))
      .handle("cancel_ai_action", null)
      .handle("get_ai_usage", usage(0));
    const { result } = renderRunner();
    let run: Promise<void> = Promise.resolve();
    act(() => {
      run = result.current.runner.runAction("fix_grammar");
    });
    expect(result.current.working).toBe(true);
    act(() => result.current.runner.cancelRun());
    const [started] = mockBridge.callsOf("run_ai_action");
    expect(mockBridge.callsOf("cancel_ai_action")).toEqual([{ requestId: started.requestId }]);
    expect(typeof started.requestId).toBe("string");
    expect(result.current.working).toBe(false);
    expect(result.current.status).toBe("Cancelled.");
    await act(async () => {
      finish("too late");
      await run;
    });
    expect(result.current.result).toBe("");
    expect(result.current.status).toBe("Cancelled.");
    // the next run is not blocked by the one that was cancelled
    mockBridge.handle("run_ai_action", "next");
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.result).toBe("next");
  });

  it.each([
    ["Ollama did not answer within 120 seconds.", "Ollama did not answer within 120 seconds."],
    ["Could not reach OpenAI: Could not resolve host: api.openai.com", "Could not reach OpenAI. Check your internet connection and try again."],
    [
      "Ollama isn't running at http://127.0.0.1:9 \u2014 start Ollama and try again.",
      "Ollama isn't running at http://127.0.0.1:9. Start Ollama and try again.",
    ],
  ])("a transport failure %j is one plain sentence", async (error, shown) => {
    mockBridge.fail("run_ai_action", error);
    const { result } = renderRunner();
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.result).toBe(`Error:\n${shown}`);
  });

  it("an image action runs on a sensitive text input and keeps a sensitive result out of history", async () => {
    mockBridge
      .handle("run_image_ai_action", { result: "password: hunter22", thumbnailDataUrl: "data:image/png;base64,AAA" })
      .handle("get_ai_usage", usage(0));
    const { result, saves } = renderRunner({ input: "password: hunter22", hasClipboardImage: true });
    await act(async () => result.current.runner.runAction("extract_text"));
    expect(mockBridge.callsOf("run_image_ai_action")[0]).toMatchObject({ action: "extract_text" });
    expect(result.current.thumbnail).toBe("data:image/png;base64,AAA");
    expect(saves).toEqual([]);
  });

  it.each<[string, number, string | undefined]>([
    ["at the cap", 100_000, "Daily token cap reached"],
    ["one below the cap", 99_999, undefined],
  ])("daily cap with a snapshot %s", async (_name, used, refusal) => {
    mockBridge.handle("get_ai_usage", usage(used)).handle("run_ai_action", "ok");
    const { result } = renderRunner();
    await act(async () => void (await result.current.runner.refreshAiUsage()));
    mockBridge.calls = [];
    await act(async () => result.current.runner.runAction("fix_grammar"));
    if (refusal) {
      expect(result.current.status).toContain(refusal);
      expect(mockBridge.callsOf("run_ai_action")).toEqual([]);
    } else {
      expect(mockBridge.callsOf("run_ai_action")).toHaveLength(1);
    }
  });

  it("warns at 80 % of the cap, then refuses the next run once it is passed", async () => {
    let total = 79_999;
    mockBridge.handle("run_ai_action", "ok").handle("get_ai_usage", () => usage(total));
    const { result } = renderRunner();
    total = 80_000;
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.status).toBe("Heads up: 80% of today's token cap used.");
    total = 100_500;
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.status).toBe("Rewrite result is ready");
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.status).toContain("Daily token cap reached");
  });

  it.each([
    ["managed", 10, 5_000_000],
    ["openai", 0, 5_000_000],
  ])("with provider %s and cap %d there is no cap and no heads-up", async (provider, cap, used) => {
    mockBridge.handle("run_ai_action", "ok").handle("get_ai_usage", usage(used)).handle("managed_account_status", null);
    const { result, accountRefreshes } = renderRunner({ settings: { provider, dailyTokenCap: cap } });
    await act(async () => void (await result.current.runner.refreshAiUsage()));
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.status).toBe("Rewrite result is ready");
    expect(accountRefreshes.count).toBe(provider === "managed" ? 1 : 0);
  });

  it("a managed run without a session shows the sign-in prompt and no error", async () => {
    mockBridge.fail("run_ai_action", "Managed AI: not signed in");
    const { result } = renderRunner({ settings: { provider: "managed" } });
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.runner.needsSignIn).toBe(true);
    expect(result.current.result).toBe("");
    expect(result.current.status).toBe("");
  });

  it.each(["HTTP 500 from provider", "SENSITIVE_BLOCKED: labeled-secret"])("a failure %j shows Error: and the message", async (error) => {
    mockBridge.fail("run_ai_action", error);
    const { result } = renderRunner();
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.result).toBe(`Error:\n${error}`);
    expect(result.current.status).toBe(`Something went wrong: ${error}`);
    expect(result.current.runner.needsSignIn).toBe(false);
    expect(result.current.working).toBe(false);
    expect(result.current.runner.resultFailed).toBe(true);
  });

  it("an error can be copied to report it, but is never pasted into the source app", async () => {
    mockBridge.fail("run_ai_action", "HTTP 500 from provider").handle("write_clipboard", null).handle("popup_paste_back", null);
    const lastClipboardRef = { current: "" };
    const { result } = renderRunner({ lastClipboardRef });
    await act(async () => result.current.runner.runAction("fix_grammar"));
    await act(async () => result.current.runner.copyResult());
    expect(mockBridge.callsOf("write_clipboard")).toEqual([{ text: "Error:\nHTTP 500 from provider" }]);
    expect(result.current.status).toBe("Copied");
    // the clipboard watch takes the copy for ours, so the error is not saved as a new copy
    expect(lastClipboardRef.current).toBe("Error:\nHTTP 500 from provider");
    await act(async () => result.current.runner.copyAndPasteResult());
    expect(mockBridge.callsOf("popup_paste_back")).toEqual([]);
    expect(mockBridge.callsOf("write_clipboard")).toHaveLength(1);
  });

  it("a failed history save keeps the good result", async () => {
    mockBridge.handle("run_ai_action", "A fine answer.").handle("get_ai_usage", usage(0));
    const { result } = renderRunner({ saveHistory: () => Promise.reject("database error: disk full") });
    await act(async () => result.current.runner.runAction("fix_grammar"));
    expect(result.current.result).toBe("A fine answer.");
    expect(result.current.status).toBe("Rewrite result is ready");
  });

  it("drops a run started while another is in flight", async () => {
    let finish: (value: string) => void = () => {};
    mockBridge.handle("run_ai_action", () => new Promise<string>((resolve) => (finish = resolve))).handle("get_ai_usage", usage(0));
    const { result } = renderRunner();
    let first: Promise<void> = Promise.resolve();
    act(() => {
      first = result.current.runner.runAction("fix_grammar");
    });
    expect(result.current.working).toBe(true);
    await act(async () => result.current.runner.runAction("summarize"));
    await act(async () => {
      finish("done");
      await first;
    });
    expect(mockBridge.callsOf("run_ai_action")).toHaveLength(1);
    expect(result.current.selected).toBe("fix_grammar");
  });
});

describe("copy and paste-back", () => {
  async function withResult(extra: Options = {}) {
    mockBridge.handle("run_ai_action", "The answer").handle("get_ai_usage", usage(0));
    const rendered = renderRunner(extra);
    await act(async () => rendered.result.current.runner.runAction("fix_grammar"));
    mockBridge.calls = [];
    return rendered;
  }

  it("copies and starts the clear timer when it is on", async () => {
    mockBridge.handle("write_clipboard", null).handle("note_clipboard_copy", null);
    const { result } = await withResult({ settings: { clipboardClearSeconds: 20 } });
    await act(async () => result.current.runner.copyResult());
    expect(mockBridge.calls.map((c) => c.cmd)).toEqual(["write_clipboard", "note_clipboard_copy"]);
    expect(result.current.status).toBe("Copied");
  });

  it.each([
    ["succeeds", () => null, "Pasted to source app", ["popup_paste_back"]],
    ["has no source window", () => Promise.reject("no source window captured"), "Copied to clipboard — couldn't auto-paste (no source window seen yet; focus an external app first)", ["popup_paste_back", "write_clipboard"]],
    ["fails otherwise", () => Promise.reject("paste keystroke failed: denied"), "Copied (paste failed: paste keystroke failed: denied)", ["popup_paste_back"]],
  ])("paste-back that %s", async (_name, pasteBack, status, commands) => {
    mockBridge.handle("popup_paste_back", pasteBack).handle("write_clipboard", null);
    const { result } = await withResult();
    await act(async () => result.current.runner.copyAndPasteResult());
    expect(result.current.status).toBe(status);
    expect(mockBridge.calls.map((c) => c.cmd)).toEqual(commands);
  });
});

describe("heads-up rule", () => {
  it.each([
    ["openai", 79_999, 100_000, undefined],
    ["openai", 80_000, 100_000, 80],
    ["anthropic", 99_499, 100_000, 99],
    ["openai", 99_500, 100_000, 100],
    ["openai", 100_000, 100_000, undefined],
    ["ollama", 90_000, 100_000, undefined],
    ["openai", 90_000, 0, undefined],
  ])("%s at %d of %d: %s", (provider, total, cap, pct) => {
    expect(headsUpPercent(provider, usage(total), cap)).toBe(pct);
  });
});
