import { cleanup } from "@testing-library/react";
import "./waits";
import { createTranslations } from "../i18n/i18n";

// A plain browser: no internals object. Any bridge use logs "[bridge] used outside the
// desktop shell", which fails the test: in a plain browser no module may send a command.
let consoleError: { mock: { calls: unknown[][] }; mockRestore(): void };

beforeEach(() => {
  createTranslations("en");
  window.localStorage.clear();
  consoleError = vi.spyOn(console, "error");
});

afterEach(() => {
  cleanup();
  const bridgeUse = consoleError.mock.calls.filter((args) => String(args[0]).startsWith("[bridge]"));
  consoleError.mockRestore();
  expect(bridgeUse).toEqual([]);
});
