import { useRef, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import type { ConfiguredAction } from "../../catalogues/actions";
import { formatCount } from "../../shared/dailyCap";
import { SettingsHeader } from "./blocks";
import type { ActionsController } from "./useActionsController";
import type { ConfirmFn } from "./types";

export interface ActionsPaneProps {
  configuredActions: readonly ConfiguredAction[];
  actions: ActionsController;
  confirm: ConfirmFn;
}

const longInstructions = 2000;

// the stylesheet lays out the split; these keep the list a column and the editor full width
const editorStyle: CSSProperties = { display: "flex", flexDirection: "column", gap: 6 };

export function ActionsPane({ configuredActions, actions, confirm }: ActionsPaneProps) {
  const { t } = useTranslation();
  const picker = useRef<HTMLInputElement>(null);
  const selected = configuredActions.find((a) => a.id === actions.selectedSettingsAction) ?? configuredActions[0];
  if (!selected) return null;

  const reset = async () => {
    const yes = await confirm({ message: t("settings.actions.confirmReset", { label: selected.label }), danger: true });
    if (yes) actions.resetActionConfig(selected.id);
  };

  return (
    <div className="splitPane">
      <ul className="actionList">
        {configuredActions.map((action) => (
          <li key={action.id}>
            <button
              type="button"
              className={action.id === selected.id ? "selected" : undefined}
              aria-current={action.id === selected.id || undefined}
              onClick={() => actions.setSelectedSettingsAction(action.id)}
            >
              <action.Icon size={16} aria-hidden="true" />
              <span>{action.label}</span>
              {action.imageOnly && <small className="badge">{t("settings.actions.imageActionBadge")}</small>}
            </button>
          </li>
        ))}
      </ul>
      <div className="actionEditor" style={editorStyle}>
        <SettingsHeader title={t("settings.titles.actions")} />
        <label className="field">
          <span>{t("settings.actions.actionName")}</span>
          <input
            className="control"
            type="text"
            value={selected.label}
            onChange={(event) => actions.updateActionConfig(selected.id, { label: event.target.value })}
          />
        </label>
        <label style={editorStyle}>
          <span>{t("settings.actions.instructions")}</span>
          <textarea
            autoComplete="off"
            value={selected.instructions}
            onChange={(event) => actions.updateActionConfig(selected.id, { instructions: event.target.value })}
          />
        </label>
        {selected.instructions.length > longInstructions && (
          <p className="warning">
            {t("settings.actions.instructionsLongWarning", { count: formatCount(selected.instructions.length) })}
          </p>
        )}
        <div className="field">
          <button type="button" onClick={() => void reset()}>
            {t("settings.actions.reset")}
          </button>
          <button type="button" className="primary" onClick={() => void actions.writeActionInstructions(selected.id)}>
            {t("settings.actions.suggestWithAi")}
          </button>
          <button type="button" onClick={actions.exportActions}>
            {t("settings.actions.export")}
          </button>
          <button type="button" onClick={() => picker.current?.click()}>
            {t("settings.actions.import")}
          </button>
          <input
            ref={picker}
            type="file"
            accept="application/json,.json"
            hidden
            data-testid="actionsImportPicker"
            onChange={(event) => {
              const file = event.target.files?.[0];
              // cleared so that choosing the same file again still reports a change
              event.target.value = "";
              if (file) void actions.importActionsFromFile(file);
            }}
          />
          {actions.actionStatus && <span role="status">{actions.actionStatus}</span>}
        </div>
      </div>
    </div>
  );
}
