import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../../bridge";
import type { ConfiguredAction } from "../../catalogues/actions";
import type { HistoryEntry } from "../../controllers/historyRules";
import { comboFromKeyEvent } from "../settings/shortcutCombo";
import type { MainView } from "./useSettingsNavigation";
import { actionForCombo, digitActionIndex, isTypingTarget, movedHighlight, pressedByEnter } from "./keyRules";

export interface MainWindowKeyInputs {
  view: MainView;
  actionShortcuts: Readonly<Record<string, string>>;
  runAction: (id: string) => void;
  cards: readonly HistoryEntry[];
  highlight: number;
  setHighlight: (index: number) => void;
  activateEntry: (entry: HistoryEntry) => void;
  textActions: readonly ConfiguredAction[];
  /** Digit keys run actions only while text actions are allowed (input not sensitive, provider ready). */
  textActionsAllowed: boolean;
  setStatus: (text: string) => void;
}

/**
 * Escape hides the window (a running action goes on, its answer waits for the window's return; only the
 * working state's Cancel stops it), Ctrl/Meta accelerators run actions, and the panel's own keys.
 */
export function useMainWindowKeys(inputs: MainWindowKeyInputs): void {
  const { t } = useTranslation();
  const latest = useRef(inputs);
  latest.current = inputs;

  useEffect(() => {
    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !inDesktopShell) return;
      invoke("plugin:window|hide").catch((error: unknown) =>
        latest.current.setStatus(t("status.genericError", { detail: errorText(error) })),
      );
    };

    const onAccelerator = (event: KeyboardEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      if (document.activeElement?.classList.contains("shortcutInput")) return;
      const id = actionForCombo(comboFromKeyEvent(event), latest.current.actionShortcuts);
      if (!id) return;
      event.preventDefault();
      latest.current.runAction(id);
    };

    const onPanelKey = (event: KeyboardEvent) => {
      const current = latest.current;
      if (current.view !== "panel" || event.ctrlKey || event.metaKey || event.altKey) return;
      if (isTypingTarget(document.activeElement)) return;
      const moved = movedHighlight(event.key, current.highlight, current.cards.length);
      if (moved !== undefined) {
        event.preventDefault();
        current.setHighlight(moved);
        return;
      }
      if (event.key === "Enter") {
        const entry = current.cards[current.highlight];
        if (!entry || pressedByEnter(document.activeElement)) return;
        event.preventDefault();
        current.activateEntry(entry);
        return;
      }
      const index = digitActionIndex(event.key);
      const action = index === undefined ? undefined : current.textActions[index];
      if (!action || !current.textActionsAllowed) return;
      event.preventDefault();
      current.runAction(action.id);
    };

    window.addEventListener("keydown", onEscape);
    window.addEventListener("keydown", onAccelerator);
    window.addEventListener("keydown", onPanelKey);
    return () => {
      window.removeEventListener("keydown", onEscape);
      window.removeEventListener("keydown", onAccelerator);
      window.removeEventListener("keydown", onPanelKey);
    };
  }, [t]);
}
