import { act, fireEvent, render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { drawnOnceAfter } from "../../shared/useStateWhileShown";
import { useMainInput } from "./useMainInput";

let main: ReturnType<typeof useMainInput>;
function Input() {
  main = useMainInput();
  return <textarea aria-label="text" ref={main.attachArea} />;
}
const area = () => screen.getByLabelText<HTMLTextAreaElement>("text");

// A copy's save, held open until the test lets it end.
async function heldCopy(during: () => void) {
  let end: () => void = () => {};
  let work: Promise<void> = Promise.resolve();
  act(() => {
    work = drawnOnceAfter(async () => {
      main.setInput("copied text");
      await new Promise<void>((resolve) => (end = resolve));
    });
  });
  during();
  await act(async () => {
    end();
    await work;
  });
}

test("a copied text is written into the text area with the copy's other changes, and read as set before that", async () => {
  render(<Input />);
  fireEvent.input(area(), { target: { value: "before" } });
  await heldCopy(() => {
    expect(area().value).toBe("before");
    expect(main.readInput()).toBe("copied text");
  });
  expect(area().value).toBe("copied text");
  expect(main.readInput()).toBe("copied text");
});

test("a key typed while a copied text waits is kept: the typing came after the copy", async () => {
  render(<Input />);
  fireEvent.input(area(), { target: { value: "before" } });
  await heldCopy(() => fireEvent.input(area(), { target: { value: "before!" } }));
  expect(area().value).toBe("before!");
  expect(main.readInput()).toBe("before!");
});

test("with nothing held a text is written at once", () => {
  render(<Input />);
  act(() => main.setInput("now"));
  expect(area().value).toBe("now");
});
