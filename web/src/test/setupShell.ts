import { cleanup } from "@testing-library/react";
import "./waits";
import { createTranslations } from "../i18n/i18n";
import { mockBridge } from "./mockBridge";

beforeEach(() => {
  createTranslations("en");
  mockBridge.reset();
  window.localStorage.clear();
});

afterEach(() => {
  cleanup();
});
