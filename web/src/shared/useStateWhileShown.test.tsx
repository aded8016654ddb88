import { act, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { drawnOnceAfter, useStateWhileShown } from "./useStateWhileShown";

let hidden = false;
Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
const setHidden = (value: boolean) =>
  act(() => {
    hidden = value;
    document.dispatchEvent(new Event("visibilitychange"));
  });

afterEach(() => {
  hidden = false;
});

let renders = 0;
let set: (update: string[] | ((previous: string[]) => string[])) => void = () => {};
function List() {
  const [items, setItems] = useStateWhileShown<string[]>([]);
  set = setItems;
  renders += 1;
  return <p data-testid="items">{items.join(",")}</p>;
}
const shownItems = () => screen.getByTestId("items").textContent;

test("a change is drawn at once while the page shows", () => {
  render(<List />);
  act(() => set(["a"]));
  act(() => set((items) => [...items, "b"]));
  expect(shownItems()).toBe("a,b");
});

test("while hidden nothing is drawn; on showing, every held change is drawn once, updates applied in order", () => {
  render(<List />);
  act(() => set(["a"]));
  setHidden(true);
  const before = renders;
  act(() => set((items) => [...items, "b"]));
  act(() => set((items) => [...items, "c"]));
  act(() => set((items) => items.slice(1)));
  setHidden(true); // a repeated hidden notice changes nothing
  expect(renders).toBe(before);
  expect(shownItems()).toBe("a");
  setHidden(false);
  expect(shownItems()).toBe("b,c");
  expect(renders).toBe(before + 1);
  setHidden(false); // nothing held: no new drawing
  expect(renders).toBe(before + 1);
});

let setOther: (value: string) => void = () => {};
const drawn: string[] = [];
function Pair() {
  const [a, setA] = useStateWhileShown("a0");
  const [b, setB] = useStateWhileShown("b0");
  set = (update) => setA(typeof update === "function" ? "" : update.join(","));
  setOther = setB;
  drawn.push(`${a} ${b}`);
  return null;
}

test("changes made while a piece of work runs are drawn once, together, when it ends", async () => {
  drawn.length = 0;
  render(<Pair />);
  let answer: () => void = () => {};
  let work: Promise<void> = Promise.resolve();
  act(() => {
    work = drawnOnceAfter(async () => {
      set(["a1"]);
      await new Promise<void>((resolve) => (answer = resolve));
      setOther("b1");
    });
  });
  expect(drawn).toEqual(["a0 b0"]);
  await act(async () => {
    answer();
    await work;
  });
  expect(drawn).toEqual(["a0 b0", "a1 b1"]);
});

test("a failed piece of work still draws its changes, and a change after it is drawn at once", async () => {
  drawn.length = 0;
  render(<Pair />);
  await act(async () => {
    await drawnOnceAfter(async () => {
      set(["a1"]);
      throw new Error("refused");
    }).catch(() => {});
  });
  act(() => setOther("b1"));
  expect(drawn).toEqual(["a0 b0", "a1 b0", "a1 b1"]);
});

test("changes held by a piece of work while hidden wait for the page to show", async () => {
  drawn.length = 0;
  render(<Pair />);
  setHidden(true);
  await act(async () => {
    await drawnOnceAfter(async () => set(["a1"]));
  });
  expect(drawn).toEqual(["a0 b0"]);
  setHidden(false);
  expect(drawn).toEqual(["a0 b0", "a1 b0"]);
});

test("work that stalls (a back end that does not answer) holds the drawing a second at most", async () => {
  vi.useFakeTimers();
  try {
    drawn.length = 0;
    render(<Pair />);
    act(() => {
      void drawnOnceAfter(() => {
        set(["a1"]);
        return new Promise<void>(() => {});
      });
    });
    expect(drawn).toEqual(["a0 b0"]);
    act(() => vi.advanceTimersByTime(1_000));
    expect(drawn).toEqual(["a0 b0", "a1 b0"]);
    act(() => setOther("b1"));
    expect(drawn).toEqual(["a0 b0", "a1 b0", "a1 b1"]);
  } finally {
    vi.useRealTimers();
  }
});
