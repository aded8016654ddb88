import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../bridge";
import { isImageAction, type ConfiguredAction } from "../catalogues/actions";
import { looksSensitiveText } from "../sensitive/sensitive";
import { checkSensitive } from "../sensitive/sensitiveCheck";
import type { AppSettings } from "../settings/types";
import { writeWebClipboard } from "../shared/clipboard";
import { playCompletionSound } from "../shared/completionSound";
import { dailyCapText, type AiUsage } from "../shared/dailyCap";
import { runErrorText } from "../shared/managedDeployment";
import { offlineSampleResult } from "../shared/offlineSample";
import { askBeforeLargeInput } from "../shared/largeInput";
import { dailyCapReached, isTokenCapped } from "../shared/providers";
import { cancelRunRequest, newRequestId } from "../shared/runRequest";
import type { ConfirmRequest } from "../shared/useConfirmDialog";
import type { SaveResult } from "./historyRules";

interface ImageActionResult {
  result: string;
  thumbnailDataUrl: string;
}

export interface ActionRunnerInputs {
  /** The input's text as it is now (the text area's own while the user types), read when a run starts. */
  readInput: () => string;
  settings: AppSettings;
  hasClipboardImage: boolean;
  actionById: Readonly<Record<string, ConfiguredAction>>;
  saveHistory: (text: string, source?: string) => Promise<SaveResult>;
  lastClipboardRef: MutableRefObject<string>;
  setImageThumbnail: (dataUrl: string | undefined) => void;
  result: string;
  setResult: (text: string) => void;
  /** The action whose label heads the result panel. */
  selectedAction: string;
  setSelectedAction: (id: string) => void;
  setWorking: (working: boolean) => void;
  setStatus: (text: string) => void;
  /** Why nothing ran, shown where the person is looking (beside the actions); "" clears it. */
  setNotice: (text: string) => void;
  confirm: (request: ConfirmRequest) => Promise<boolean>;
  refreshAccountStatus: () => Promise<unknown> | void;
}

const zeroUsage: AiUsage = { requests: 0, inputTokens: 0, outputTokens: 0 };

export function headsUpPercent(provider: string, usage: AiUsage, cap: number): number | undefined {
  if (!isTokenCapped(provider) || !(cap > 0)) return undefined;
  const total = usage.inputTokens + usage.outputTokens;
  const ratio = total / cap;
  return ratio >= 0.8 && total < cap ? Math.round(ratio * 100) : undefined;
}

/** The main window's engine for AI actions: one run at a time, its result, status and history saves. */
export function useActionRunner(inputs: ActionRunnerInputs) {
  const { t } = useTranslation();
  const [aiUsage, setAiUsageState] = useState<AiUsage>(zeroUsage);
  const [needsSignIn, setNeedsSignIn] = useState(false);
  const needsSignInRef = useRef(false);
  const setSignInNeeded = useCallback((needed: boolean) => {
    needsSignInRef.current = needed;
    setNeedsSignIn(needed);
  }, []);
  const latest = useRef(inputs);
  latest.current = inputs;
  const usageRef = useRef<AiUsage>(zeroUsage);
  const busy = useRef(false);
  // The request id of the run on screen; a cancelled or replaced run finds it changed and leaves the screen alone.
  const activeRun = useRef<string | undefined>(undefined);
  // What the result panel described before the run on screen began: a cancel leaves the old text in place,
  // so its header and buttons go back to that text's action.
  const beforeRun = useRef({ action: inputs.selectedAction, needsSignIn: false });
  // A failed run's text: shown like a result and copied on request, but never pasted into the user's document.
  const [failure, setFailure] = useState<string | undefined>(undefined);

  const setAiUsage = useCallback((usage: AiUsage) => {
    usageRef.current = usage;
    setAiUsageState(usage);
  }, []);

  const refreshAiUsage = useCallback(async (): Promise<AiUsage | undefined> => {
    if (!inDesktopShell) return undefined;
    try {
      const usage = await invoke<AiUsage>("get_ai_usage");
      const snapshot = {
        requests: usage?.requests ?? 0,
        inputTokens: usage?.inputTokens ?? 0,
        outputTokens: usage?.outputTokens ?? 0,
      };
      setAiUsage(snapshot);
      return snapshot;
    } catch {
      return undefined;
    }
  }, [setAiUsage]);

  /** A failed save must not turn a good result into an error: the result is already shown. */
  const saveQuietly = useCallback(async (text: string, source: string) => {
    try {
      await latest.current.saveHistory(text, source);
    } catch {
      // the history keeps what it had; the run itself succeeded
    }
  }, []);

  const runAction = useCallback(
    async (id: string, target?: string) => {
      if (busy.current) return;
      const run = latest.current;
      const { settings } = run;
      const input = run.readInput();
      const image = isImageAction(id);
      if (image && !run.hasClipboardImage) {
        run.setStatus(t("status.noClipboardImage"));
        return;
      }
      if (!image && input.trim() === "") {
        run.setStatus(t("status.nothingToProcess"));
        run.setNotice(t("panel.emptyInputNotice"));
        return;
      }
      run.setNotice("");
      // The verdict on screen may still wait for a pause in typing; the run waits for the input's own.
      const sensitive = !image && checkSensitive(input);
      if (sensitive === true || (sensitive instanceof Promise && (await sensitive))) {
        run.setStatus(t("status.sensitiveBlocked"));
        return;
      }
      if (busy.current) return;
      const used = usageRef.current.inputTokens + usageRef.current.outputTokens;
      if (dailyCapReached(settings.provider, used, settings.dailyTokenCap)) {
        run.setStatus(dailyCapText(used, settings.dailyTokenCap));
        return;
      }
      const asked = image || askBeforeLargeInput(input, run.confirm, t);
      if (asked !== true) {
        busy.current = true;
        const send = await asked;
        busy.current = false;
        if (!send) {
          run.setStatus(t("status.largeInputNotSent"));
          return;
        }
      }

      const requestId = newRequestId();
      activeRun.current = requestId;
      busy.current = true;
      beforeRun.current = { action: latest.current.selectedAction, needsSignIn: needsSignInRef.current };
      setSignInNeeded(false);
      run.setSelectedAction(id);
      run.setStatus(t("status.working"));
      run.setWorking(true);
      const action = run.actionById[id];
      const runSettings = target !== undefined ? { ...settings, translateTo: target } : settings;
      try {
        if (image) {
          const reply = inDesktopShell
            ? await invoke<ImageActionResult>("run_image_ai_action", {
                action: id,
                settings: runSettings,
                instruction: action?.instructions,
                requestId,
              })
            : { result: offlineSampleResult(id, input, runSettings), thumbnailDataUrl: "" };
          if (activeRun.current !== requestId) return;
          run.setResult(reply.result);
          run.setImageThumbnail(reply.thumbnailDataUrl || undefined);
          if (settings.playCompletionSounds) playCompletionSound();
          if (settings.saveAiResults && !looksSensitiveText(reply.result)) await saveQuietly(reply.result, id);
        } else {
          run.setImageThumbnail(undefined);
          const result = inDesktopShell
            ? await invoke<string>("run_ai_action", {
                action: id,
                input,
                settings: runSettings,
                instruction: action?.instructions,
                actionLabel: action?.label,
                requestId,
              })
            : offlineSampleResult(id, input, runSettings);
          if (activeRun.current !== requestId) return;
          run.setResult(result);
          if (settings.playCompletionSounds) playCompletionSound();
          await saveQuietly(input, "user");
          if (settings.saveAiResults) await saveQuietly(result, id);
        }
        const usage = await refreshAiUsage();
        const pct = usage ? headsUpPercent(settings.provider, usage, settings.dailyTokenCap) : undefined;
        if (pct !== undefined) run.setStatus(t("status.headsUpTokenCap", { pct }));
        else if (action?.label) run.setStatus(t("status.resultReadyNamed", { action: action.label }));
        else run.setStatus(t("status.resultReady"));
      } catch (error) {
        if (activeRun.current !== requestId) return;
        const message = runErrorText(error, t);
        if (message.toLowerCase().includes("not signed in")) {
          setSignInNeeded(true);
          run.setResult("");
          run.setStatus("");
        } else {
          setSignInNeeded(false);
          run.setStatus(t("status.genericError", { detail: message }));
          setFailure(`Error:\n${message}`);
          run.setResult(`Error:\n${message}`);
        }
      } finally {
        if (activeRun.current === requestId) {
          activeRun.current = undefined;
          run.setWorking(false);
          busy.current = false;
          if (settings.provider === "managed") void Promise.resolve(run.refreshAccountStatus()).catch(() => {});
        }
      }
    },
    [refreshAiUsage, saveQuietly, t],
  );

  /** Stops the run on screen: the back end ends its request, and whatever it answers later is dropped. */
  const cancelRun = useCallback(() => {
    const requestId = activeRun.current;
    if (requestId === undefined) return;
    activeRun.current = undefined;
    busy.current = false;
    cancelRunRequest(requestId);
    const { setSelectedAction, setWorking, setStatus } = latest.current;
    setSelectedAction(beforeRun.current.action);
    setSignInNeeded(beforeRun.current.needsSignIn);
    setWorking(false);
    setStatus(t("status.runCancelled"));
  }, [t]);

  const resultFailed = failure !== undefined && inputs.result === failure;

  const runActionRef = useRef(runAction);
  runActionRef.current = runAction;

  const noteCopy = useCallback(() => {
    if (latest.current.settings.clipboardClearSeconds > 0) invoke("note_clipboard_copy").catch(() => {});
  }, []);

  const failureRef = useRef(failure);
  failureRef.current = failure;
  const isFailure = useCallback((text: string) => failureRef.current !== undefined && text === failureRef.current, []);

  const copyResult = useCallback(async () => {
    const { result, setStatus, lastClipboardRef } = latest.current;
    if (!result) return;
    lastClipboardRef.current = result;
    try {
      if (inDesktopShell) {
        await invoke("write_clipboard", { text: result });
        noteCopy();
      } else {
        await writeWebClipboard(result);
      }
      setStatus(t("status.copied"));
    } catch (error) {
      setStatus(t("status.genericError", { detail: errorText(error) }));
    }
  }, [noteCopy, t]);

  const copyAndPasteResult = useCallback(async () => {
    const { result, setStatus, lastClipboardRef } = latest.current;
    if (!result || isFailure(result)) return;
    lastClipboardRef.current = result;
    if (!inDesktopShell) {
      try {
        await writeWebClipboard(result);
        setStatus(t("status.copiedPasteBackInApp"));
      } catch (error) {
        setStatus(t("status.genericError", { detail: errorText(error) }));
      }
      return;
    }
    try {
      await invoke("popup_paste_back", { text: result });
      noteCopy();
      setStatus(t("status.pastedToSource"));
    } catch (error) {
      const message = errorText(error);
      if (!message.includes("no source window captured")) {
        setStatus(t("status.copiedPasteFailed", { reason: message }));
        return;
      }
      try {
        await invoke("write_clipboard", { text: result });
        noteCopy();
      } catch {
        await writeWebClipboard(result).catch(() => {});
      }
      setStatus(t("status.copiedCantPaste"));
    }
  }, [isFailure, noteCopy, t]);

  return {
    runAction,
    runActionRef,
    cancelRun,
    resultFailed,
    copyResult,
    copyAndPasteResult,
    refreshAiUsage,
    aiUsage,
    setAiUsage,
    needsSignIn,
    setNeedsSignIn: setSignInNeeded,
  };
}
