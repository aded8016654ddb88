import { mockBridge } from "./mockBridge";

// Installed before any page module loads, as the desktop shell injects it before the page's scripts.
Object.defineProperty(window, "__TAVIMORE_INTERNALS__", { value: mockBridge.internals(), configurable: false });
