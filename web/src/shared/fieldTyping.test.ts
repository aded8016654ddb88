import { afterEach, beforeEach, expect, test } from "vitest";
import { takeFieldTyping } from "./fieldTyping";

let field: HTMLInputElement;
let seenByPage: string[];
let seenByWindow: string[];
let taken: string[];
const page = (event: Event) =>
  seenByPage.push(event instanceof KeyboardEvent ? `${event.type} ${event.key}` : event.type);
const onWindow = (event: Event) => seenByWindow.push(event.type);

beforeEach(() => {
  field = document.createElement("input");
  document.body.append(field);
  seenByPage = [];
  seenByWindow = [];
  taken = [];
  for (const type of ["keydown", "keypress", "keyup", "beforeinput", "input"]) {
    document.addEventListener(type, page);
    window.addEventListener(type, onWindow, true);
  }
  document.addEventListener("selectionchange", page);
});

afterEach(() => {
  for (const type of ["keydown", "keypress", "keyup", "beforeinput", "input"]) {
    document.removeEventListener(type, page);
    window.removeEventListener(type, onWindow, true);
  }
  document.removeEventListener("selectionchange", page);
  field.remove();
});

const key = (type: string, init: KeyboardEventInit) =>
  field.dispatchEvent(new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init }));
const typeText = (text: string) => {
  field.value = text;
  field.dispatchEvent(new Event("input", { bubbles: true }));
};

test.each([
  { press: "a letter", init: { key: "a" }, page: false },
  { press: "a space", init: { key: " " }, page: false },
  { press: "Backspace", init: { key: "Backspace" }, page: false },
  { press: "Delete", init: { key: "Delete" }, page: false },
  { press: "ArrowLeft", init: { key: "ArrowLeft" }, page: false },
  { press: "End", init: { key: "End" }, page: false },
  { press: "Tab", init: { key: "Tab" }, page: true },
  { press: "Enter", init: { key: "Enter" }, page: true },
  { press: "Escape", init: { key: "Escape" }, page: true },
  { press: "ArrowDown", init: { key: "ArrowDown" }, page: true },
  { press: "Ctrl+a", init: { key: "a", ctrlKey: true }, page: true },
  { press: "Alt+1", init: { key: "1", altKey: true }, page: true },
])("in a field that takes its typing, $press pressed reaches the page: $page", ({ init, page }) => {
  takeFieldTyping(field, () => {});
  key("keydown", init);
  expect(seenByPage).toEqual(page ? [`keydown ${init.key}`] : []);
  expect(seenByWindow).toEqual(["keydown"]);
});

test("the field's text goes to its taker alone; the rest of a key's events stop at the window", () => {
  takeFieldTyping(field, ({ value }) => taken.push(value));
  key("keypress", { key: "a" });
  field.dispatchEvent(new InputEvent("beforeinput", { bubbles: true, data: "a" }));
  typeText("a");
  key("keyup", { key: "a" });
  field.focus();
  document.dispatchEvent(new Event("selectionchange"));
  expect(taken).toEqual(["a"]);
  expect(seenByPage).toEqual([]);
  expect(seenByWindow).toEqual(["keypress", "beforeinput", "input", "keyup"]);
});

test("another field, or this one let go, is typed in as before", () => {
  const other = document.createElement("input");
  document.body.append(other);
  takeFieldTyping(other, ({ value }) => taken.push(`other ${value}`));
  const letGo = takeFieldTyping(field, ({ value }) => taken.push(value));
  letGo();
  key("keydown", { key: "a" });
  typeText("a");
  field.focus();
  document.dispatchEvent(new Event("selectionchange"));
  expect(taken).toEqual([]);
  expect(seenByPage).toEqual(["keydown a", "input", "selectionchange"]);
  other.remove();
});
