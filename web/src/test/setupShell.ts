import { cleanup } from "@testing-library/react";
import { mockBridge } from "./mockBridge";

// Installed before any module loads, as the desktop shell injects it before the page's scripts.
Object.defineProperty(window, "__TAVIMORE_INTERNALS__", { value: mockBridge.internals(), configurable: false });

beforeEach(() => {
  mockBridge.reset();
  window.localStorage.clear();
});

afterEach(() => {
  cleanup();
});
