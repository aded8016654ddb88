import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../../bridge";
import { defaultActionConfigs, type ActionConfig, type ConfiguredAction } from "../../catalogues/actions";
import type { SettingsUpdater } from "../../settings/useSettingsStore";
import type { AppSettings } from "../../settings/types";
import { buildActionsExport, instructionsTemplate, parseActionsImport } from "./actionsFile";

export interface ActionsControllerInputs {
  settings: AppSettings;
  setSettings: (next: SettingsUpdater) => void;
  setStatus: (text: string) => void;
  configuredActions: readonly ConfiguredAction[];
}

const emptyConfig: ActionConfig = { label: "", instructions: "" };

function offerDownload(fileName: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Editing, drafting, export and import of the built-in actions' texts (main window state). */
export function useActionsController(inputs: ActionsControllerInputs) {
  const { t } = useTranslation();
  const latest = useRef(inputs);
  latest.current = inputs;
  const [selectedSettingsAction, setSelectedSettingsAction] = useState("fix_grammar");
  const [actionStatus, setActionStatus] = useState("");

  const updateActionConfig = useCallback(
    (id: string, patch: Partial<ActionConfig>) => {
      latest.current.setSettings((prev) => ({
        ...prev,
        actions: { ...prev.actions, [id]: { ...(prev.actions[id] ?? defaultActionConfigs[id] ?? emptyConfig), ...patch } },
      }));
      setActionStatus(t("status.actionSaved"));
    },
    [t],
  );

  const resetActionConfig = useCallback(
    (id: string) => {
      const fallback = defaultActionConfigs[id];
      if (fallback) latest.current.setSettings((prev) => ({ ...prev, actions: { ...prev.actions, [id]: { ...fallback } } }));
      setActionStatus(t("status.actionReset"));
    },
    [t],
  );

  const writeActionInstructions = useCallback(
    async (id: string) => {
      const { configuredActions, settings, setStatus } = latest.current;
      const action = configuredActions.find((a) => a.id === id);
      if (!action) return;
      setActionStatus(t("status.writingInstructions"));
      try {
        const instructions = inDesktopShell
          ? String(
              await invoke<string>("generate_action_instructions", {
                settings,
                actionName: action.label,
                actionHint: action.hint,
              }),
            )
          : instructionsTemplate(action.label, action.hint);
        updateActionConfig(id, { instructions });
        setActionStatus(t("status.instructionsUpdated"));
      } catch (error) {
        setActionStatus(errorText(error));
        setStatus(t("status.genericError", { detail: errorText(error) }));
      }
    },
    [t, updateActionConfig],
  );

  const exportActions = useCallback(() => {
    try {
      const { actions } = latest.current.settings;
      const { fileName, text } = buildActionsExport(actions, new Date());
      offerDownload(fileName, text);
      setActionStatus(t("status.exportedActions", { count: Object.keys(actions).length }));
    } catch (error) {
      setActionStatus(`Export failed: ${errorText(error)}`);
    }
  }, [t]);

  const importActionsFromFile = useCallback(
    async (file: Blob) => {
      let text: string;
      try {
        text = await file.text();
      } catch {
        setActionStatus(t("status.importFailedRead"));
        return;
      }
      const outcome = parseActionsImport(text);
      if ("errorKey" in outcome) {
        setActionStatus(t(outcome.errorKey));
        return;
      }
      latest.current.setSettings((prev) => ({ ...prev, actions: { ...prev.actions, ...outcome.entries } }));
      setActionStatus(t("status.importedActions", { count: Object.keys(outcome.entries).length }));
    },
    [t],
  );

  return {
    selectedSettingsAction,
    setSelectedSettingsAction,
    actionStatus,
    updateActionConfig,
    resetActionConfig,
    writeActionInstructions,
    exportActions,
    importActionsFromFile,
  };
}

export type ActionsController = ReturnType<typeof useActionsController>;
