import { useCallback, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../../bridge";
import type { HistoryEntry } from "../../controllers/historyRules";
import { parseStoredHistory } from "../../controllers/historyRules";
import type { HistoryController } from "../../controllers/useHistoryController";
import { readStorage, removeStorage, storageKeys, writeStorage } from "../../settings/storage";
import { writeWebClipboard } from "../../shared/clipboard";
import type { Confirm } from "../../shared/useConfirmDialog";

export interface HistoryOperationInputs {
  history: HistoryController;
  confirm: Confirm;
  setInput: (text: string) => void;
  setResult: (text: string) => void;
  setStatus: (text: string) => void;
  imagePreviewShown: boolean;
  clearImageSection: () => void;
  refreshImage: (force: boolean) => Promise<void>;
}

/** The history strip's operations: Clean All, Clear, delete, empty the clipboard, screenshot back. */
export function useHistoryOperations(inputs: HistoryOperationInputs) {
  const { t } = useTranslation();
  const latest = useRef(inputs);
  latest.current = inputs;

  const fail = useCallback((error: unknown) => latest.current.setStatus(t("status.genericError", { detail: errorText(error) })), [t]);

  const cleanAll = useCallback(async () => {
    const { confirm, history, setInput, setResult, setStatus } = latest.current;
    const confirmed = await confirm({ message: t("status.confirmDeleteHistory"), danger: true });
    if (!confirmed) return;
    try {
      if (inDesktopShell) await invoke("clear_history");
      else removeStorage(storageKeys.history);
      await history.refreshHistory();
      setInput("");
      setResult("");
      setStatus(t("status.historyCleared"));
    } catch (error) {
      fail(error);
    }
  }, [fail, t]);

  const clearTextAndResult = useCallback(() => {
    const { history, setInput, setResult, setStatus, imagePreviewShown, clearImageSection } = latest.current;
    setInput("");
    setResult("");
    history.lastLoadedHistoryTextRef.current = undefined;
    if (imagePreviewShown) clearImageSection();
    setStatus(t("status.cleared"));
  }, [t]);

  /** Whether the entry went. */
  const deleteEntry = useCallback(
    async (id: number): Promise<boolean> => {
      const { history, setStatus } = latest.current;
      try {
        if (inDesktopShell) {
          await invoke("delete_history_item", { id });
        } else {
          const kept = parseStoredHistory(readStorage(storageKeys.history)).filter((entry) => entry.id !== id);
          writeStorage(storageKeys.history, JSON.stringify(kept));
        }
        await history.refreshHistory();
        setStatus(t("status.historyItemDeleted"));
        return true;
      } catch (error) {
        fail(error);
        return false;
      }
    },
    [fail, t],
  );

  const emptyClipboard = useCallback(async () => {
    const { history, setStatus } = latest.current;
    history.lastClipboardRef.current = "";
    try {
      if (inDesktopShell) await invoke("write_clipboard", { text: "" });
      else await writeWebClipboard("");
      setStatus(t("status.clipboardEmptied"));
    } catch (error) {
      fail(error);
    }
  }, [fail, t]);

  const screenshotToClipboard = useCallback(async (id: number) => {
    if (!inDesktopShell) return;
    try {
      await invoke("load_screenshot_to_clipboard", { id });
      await latest.current.refreshImage(true);
    } catch {
      // not reported: the card stays, the clipboard keeps what it had
    }
  }, []);

  /** A card's activation: a screenshot goes back to the clipboard, a text into the input. */
  const activateEntry = useCallback(
    (entry: HistoryEntry) => {
      if (entry.kind === "image") {
        void screenshotToClipboard(entry.id);
        return;
      }
      latest.current.setInput(entry.text);
      latest.current.history.lastLoadedHistoryTextRef.current = entry.text;
    },
    [screenshotToClipboard],
  );

  return useMemo(
    () => ({ cleanAll, clearTextAndResult, deleteEntry, emptyClipboard, activateEntry }),
    [cleanAll, clearTextAndResult, deleteEntry, emptyClipboard, activateEntry],
  );
}

export type HistoryOperations = ReturnType<typeof useHistoryOperations>;
