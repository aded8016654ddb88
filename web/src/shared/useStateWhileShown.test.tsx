import { act, render, screen } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { useStateWhileShown } from "./useStateWhileShown";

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
