import { act, render } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { translations } from "../../i18n/i18n";
import { historyPreviewText } from "../../sensitive/sensitive";
import { defaultSettings } from "../../settings/settings";
import { storageKeys } from "../../settings/storage";
import { mockBridge } from "../../test/mockBridge";
import { MainWindowView } from "./MainWindowView";

// Counts how many card texts are drawn.
vi.mock("../../sensitive/sensitive", async (actual) => {
  const module = await actual<typeof import("../../sensitive/sensitive")>();
  return { ...module, historyPreviewText: vi.fn(module.historyPreviewText) };
});

const row = (id: number) => ({ id, text: `copied text number ${id}`, createdAt: "2025-01-07T09:05:00", sensitive: false, source: "user", kind: "text" });

describe("a copy while the main window shows", () => {
  it("draws the new card's content and leaves the other cards' content be", async () => {
    const rows = Array.from({ length: 25 }, (_, i) => row(25 - i));
    mockBridge
      .handle("read_clipboard_snapshot", { text: "", sourceApp: null })
      // each read answers new objects, as the bridge's decoded reply does
      .handle("list_history", () => JSON.parse(JSON.stringify(rows)))
      .handle("save_history", (args) => {
        rows.unshift({ ...row(rows.length + 100), text: String(args.text) });
        return { kept: true, id: rows[0].id, reason: null, rowCount: rows.length };
      })
      .handle("watch_clipboard", true)
      .handle("get_ai_usage", { requests: 0, inputTokens: 0, outputTokens: 0 })
      .handle("clipboard_has_image_format", false)
      .handle("has_managed_session", false)
      .handle("has_managed_deployment", false)
      .handle("has_api_key", false)
      .handle("set_panel_open", null)
      .handle("set_global_shortcuts", "ok")
      .handle("update_watcher_config", null)
      .handle("set_inline_shortcut_enabled", null)
      .handle("set_clipboard_clear_secs", null);
    window.localStorage.setItem(storageKeys.settings, JSON.stringify({ ...defaultSettings, provider: "mock" }));
    window.localStorage.setItem(storageKeys.welcomeTour, JSON.stringify({ completed: true, dismissed: false }));
    render(
      <I18nextProvider i18n={translations()}>
        <MainWindowView />
      </I18nextProvider>,
    );
    await act(async () => {});
    expect(document.querySelectorAll(".historyCard")).toHaveLength(20);

    for (const text of ["the first new copy", "the second new copy"]) {
      vi.mocked(historyPreviewText).mockClear();
      await act(async () => mockBridge.deliver("clipboard-changed", { text, sourceApp: null }));
      expect(vi.mocked(historyPreviewText).mock.calls).toEqual([[text, false]]);
      const cards = [...document.querySelectorAll(".historyCard")];
      expect(cards).toHaveLength(20);
      expect(cards[0].textContent).toContain(text);
      // the cards moved along keep their numbers right
      expect(cards[1].querySelector(".historyCardIndex")?.textContent).toContain("#2");
    }
  });
});
