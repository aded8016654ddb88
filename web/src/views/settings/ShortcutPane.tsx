import type { MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { usePlatform } from "../../brand/platform";
import { defaultActionShortcuts, type ConfiguredAction } from "../../catalogues/actions";
import { defaultGlobalShortcuts } from "../../catalogues/defaults";
import type { AppSettings } from "../../settings/types";
import { SettingsHeader, SettingsSection } from "./blocks";
import { ArrowsClockwiseIcon, XIcon } from "./icons";
import { ShortcutInput } from "./ShortcutInput";
import { displayCombo } from "./shortcutCombo";
import type { ConfirmFn } from "./types";

type Apply = (shortcut: string) => void | Promise<void>;

export interface ShortcutPaneProps {
  settings: AppSettings;
  configuredActions: readonly ConfiguredAction[];
  shortcutStatus: string;
  updateShortcut: (actionId: string, shortcut: string) => void;
  applyGlobalShortcutChange: Apply;
  applyInlineShortcutChange: Apply;
  applyCaptureShortcutChange: Apply;
  applyVoiceShortcutChange: Apply;
  resetAllShortcuts: () => void | Promise<void>;
  confirm: ConfirmFn;
}

interface LineProps {
  label: string;
  value: string;
  /** Undefined when the shortcut has no default. */
  defaultValue: string | undefined;
  onChange: (shortcut: string) => void;
}

function ShortcutLine({ label, value, defaultValue, onChange }: LineProps) {
  const { t } = useTranslation();
  const { isMacOS } = usePlatform();
  const resetTip =
    defaultValue === undefined
      ? t("settings.shortcut.noDefault")
      : t("settings.shortcut.resetToDefault", { shortcut: displayCombo(defaultValue, isMacOS) });
  const run = (event: MouseEvent, shortcut: string | undefined) => {
    event.preventDefault();
    if (shortcut !== undefined) onChange(shortcut);
  };
  return (
    <div className="field">
      <label>{label}</label>
      <span>
        <ShortcutInput value={value} onChange={onChange} label={label} />
        <button
          type="button"
          className="iconButton clearButton"
          aria-label={resetTip}
          data-tip={resetTip}
          disabled={defaultValue === undefined || value === defaultValue}
          onClick={(event) => run(event, defaultValue)}
        >
          <ArrowsClockwiseIcon size={14} />
        </button>
        <button
          type="button"
          className="iconButton clearButton"
          aria-label={t("settings.shortcut.clearShortcut")}
          data-tip={t("settings.shortcut.clearShortcut")}
          disabled={value === ""}
          onClick={(event) => run(event, "")}
        >
          <XIcon size={14} />
        </button>
      </span>
    </div>
  );
}

export function ShortcutPane(props: ShortcutPaneProps) {
  const { t } = useTranslation();
  const { settings, configuredActions, shortcutStatus, updateShortcut, confirm } = props;
  const globals = [
    { labelKey: "settings.shortcut.openPanel", setting: "globalShortcut", apply: props.applyGlobalShortcutChange },
    { labelKey: "settings.shortcut.openInlineMode", setting: "inlineShortcut", apply: props.applyInlineShortcutChange },
    { labelKey: "settings.shortcut.captureScreenRegion", setting: "captureShortcut", apply: props.applyCaptureShortcutChange },
    { labelKey: "settings.shortcut.voiceLabel", setting: "voiceShortcut", apply: props.applyVoiceShortcutChange },
  ] as const;

  const resetAll = async () => {
    const yes = await confirm({ message: t("settings.shortcut.confirmResetAll"), danger: true });
    if (yes) await props.resetAllShortcuts();
  };

  return (
    <>
      <SettingsHeader title={t("settings.titles.shortcut")} />
      <SettingsSection label={t("settings.shortcut.globalShortcuts")}>
        <div className="shortcutList">
          {globals.map((g) => (
            <ShortcutLine
              key={g.setting}
              label={t(g.labelKey)}
              value={settings[g.setting]}
              defaultValue={defaultGlobalShortcuts[g.setting]}
              onChange={(shortcut) => void g.apply(shortcut)}
            />
          ))}
        </div>
      </SettingsSection>
      <p>{t("settings.shortcut.registrationNote")}</p>
      {/* the back end's text is English: isolated, it keeps its full stop at its end in a right-to-left pane */}
      {shortcutStatus && (
        <p role="status">
          <bdi>{shortcutStatus}</bdi>
        </p>
      )}
      <SettingsSection
        label={t("settings.shortcut.actionShortcuts")}
        action={
          <button type="button" data-tip={t("settings.shortcut.resetAllTip")} onClick={() => void resetAll()}>
            <ArrowsClockwiseIcon size={14} aria-hidden="true" /> {t("settings.shortcut.resetAll")}
          </button>
        }
      >
        <div className="shortcutList">
          {configuredActions
            .filter((action) => !action.imageOnly)
            .map((action) => (
              <ShortcutLine
                key={action.id}
                label={action.label}
                value={settings.actionShortcuts[action.id] ?? ""}
                defaultValue={defaultActionShortcuts[action.id]}
                onChange={(shortcut) => updateShortcut(action.id, shortcut)}
              />
            ))}
        </div>
      </SettingsSection>
    </>
  );
}
