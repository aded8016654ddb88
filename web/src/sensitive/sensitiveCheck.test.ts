import { act, renderHook } from "@testing-library/react";
import { looksSensitiveText } from "./sensitive";
import type { CheckReply, CheckRequest } from "./sensitiveWorker";

// Stands in for the browser's worker: answers each request with the check, later and in reverse order.
class FakeWorker {
  static made: FakeWorker[] = [];
  static failing = false;
  requests: CheckRequest[] = [];
  private listeners: Record<string, ((event: { data?: CheckReply }) => void)[]> = {};
  constructor() {
    FakeWorker.made.push(this);
  }
  addEventListener(type: string, listener: (event: { data?: CheckReply }) => void) {
    (this.listeners[type] ??= []).push(listener);
  }
  postMessage(request: CheckRequest) {
    this.requests.push(request);
  }
  terminate() {}
  answerAll() {
    if (FakeWorker.failing) return this.listeners.error?.forEach((l) => l({}));
    for (const request of this.requests.reverse()) {
      const reply: CheckReply = { id: request.id, sensitive: looksSensitiveText(request.text) };
      this.listeners.message?.forEach((l) => l({ data: reply }));
    }
    this.requests = [];
  }
}

const long = (tail: string) => `${"note ".repeat(4000)}${tail}`;
const texts = [long("password: hunter22"), long("nothing to see"), long("ghp_" + "a".repeat(36)), "password: abcd", "plain"];

async function load() {
  vi.resetModules();
  FakeWorker.made = [];
  return import("./sensitiveCheck");
}

describe("checkSensitive", () => {
  beforeEach(() => {
    FakeWorker.failing = false;
    vi.stubGlobal("Worker", FakeWorker);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("gives the table's verdict for every text, long ones from the worker in any order", async () => {
    const { checkSensitive } = await load();
    const answers = Promise.all(texts.map((text) => checkSensitive(text)));
    expect(FakeWorker.made).toHaveLength(1);
    expect(FakeWorker.made[0].requests.map((r) => r.text)).toEqual(texts.slice(0, 3));
    FakeWorker.made[0].answerAll();
    expect(await answers).toEqual(texts.map(looksSensitiveText));
    expect(await answers).toEqual([true, false, true, true, false]);
  });

  it("answers on this thread when the worker fails, the checks in flight included", async () => {
    FakeWorker.failing = true;
    const { checkSensitive } = await load();
    const inFlight = checkSensitive(texts[0]);
    FakeWorker.made[0].answerAll();
    expect(await inFlight).toBe(true);
    expect(await checkSensitive(texts[1])).toBe(false);
    expect(FakeWorker.made).toHaveLength(1);
  });

  it("answers on this thread where there are no workers", async () => {
    vi.stubGlobal("Worker", undefined);
    const { checkSensitive } = await load();
    expect(await checkSensitive(texts[0])).toBe(true);
  });
});

describe("useSensitiveVerdict", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal("Worker", FakeWorker);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("judges short texts at once and long ones only after a pause in typing", async () => {
    const { useSensitiveVerdict, typingPauseMs } = await load();
    const { result, rerender } = renderHook(({ text }) => useSensitiveVerdict(text), { initialProps: { text: "pwd=abcd" } });
    expect(result.current).toBe(true);

    // Keystrokes closer than the pause send nothing to the worker.
    for (const text of [long("pass"), long("password"), long("password: hunter22")]) {
      rerender({ text });
      act(() => vi.advanceTimersByTime(typingPauseMs - 1));
    }
    expect(FakeWorker.made.flatMap((w) => w.requests)).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(FakeWorker.made[0].requests.map((r) => r.text)).toEqual([long("password: hunter22")]);
    await act(async () => FakeWorker.made[0].answerAll());
    expect(result.current).toBe(true);
  });
});
