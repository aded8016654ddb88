import type { CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import type { AppSettings } from "../../settings/types";
import { SecurityNote, SettingRow, SettingsHeader, SettingsSection, ToggleSwitch } from "./blocks";

export interface HistoryPaneProps {
  settings: AppSettings;
  updateSettings: (patch: Partial<AppSettings>) => void;
  toggle: (setting: keyof AppSettings & string) => void;
}

export const autoClearDurations = [
  { seconds: 10, key: "settings.history.clipboardMode.dur10s" },
  { seconds: 20, key: "settings.history.clipboardMode.dur20s" },
  { seconds: 30, key: "settings.history.clipboardMode.dur30s" },
  { seconds: 60, key: "settings.history.clipboardMode.dur1m" },
  { seconds: 120, key: "settings.history.clipboardMode.dur2m" },
  { seconds: 300, key: "settings.history.clipboardMode.dur5m" },
] as const;

const autoClearStart = 60;

// the field rule sizes text inputs; a radio keeps its own size
const radioStyle: CSSProperties = { width: "auto", margin: 0 };
const radioLabelStyle: CSSProperties = { display: "inline-flex", alignItems: "center", gap: 8 };
// the field set only groups and disables; it draws nothing of its own
const fieldsetStyle: CSSProperties = { border: 0, padding: 0, margin: 0, minWidth: 0 };

const timestampFormats = [
  { id: "relative", key: "settings.general.timestampRelative" },
  { id: "short", key: "settings.general.timestampShort" },
  { id: "24h", key: "settings.general.timestamp24h" },
  { id: "long", key: "settings.general.timestampLong" },
] as const;

export function HistoryPane({ settings, updateSettings, toggle }: HistoryPaneProps) {
  const { t } = useTranslation();
  const autoClear = settings.clipboardClearSeconds > 0;
  const legend = t("settings.history.clipboardMode.legend");
  const switchRow = (setting: keyof AppSettings & string, titleKey: string, noteKey?: string) => (
    <SettingRow title={t(titleKey)} note={noteKey ? t(noteKey) : undefined}>
      <ToggleSwitch on={Boolean(settings[setting])} label={t(titleKey)} onClick={() => toggle(setting)} />
    </SettingRow>
  );

  return (
    <>
      <SettingsHeader title={t("settings.titles.history")} />
      <SettingsSection>
        <div role="radiogroup" aria-label={legend}>
          <div className="field">
            <label style={radioLabelStyle}>
              <input
                style={radioStyle}
                type="radio"
                name="clipboardMode"
                checked={!autoClear}
                onChange={() => updateSettings({ historyEnabled: true })}
              />
              {t("settings.history.clipboardMode.keep")}
            </label>
          </div>
          <div className="field">
            <label style={radioLabelStyle}>
              <input
                style={radioStyle}
                type="radio"
                name="clipboardMode"
                checked={autoClear}
                onChange={() => updateSettings({ clipboardClearSeconds: autoClearStart })}
              />
              {t("settings.history.clipboardMode.autoClear")}
            </label>
            <select
              className="control"
              aria-label={legend}
              disabled={!autoClear}
              value={autoClear ? settings.clipboardClearSeconds : autoClearStart}
              onChange={(event) => updateSettings({ clipboardClearSeconds: Number(event.target.value) })}
            >
              {autoClearDurations.map((d) => (
                <option key={d.seconds} value={d.seconds}>
                  {t(d.key)}
                </option>
              ))}
            </select>
          </div>
        </div>
      </SettingsSection>
      <fieldset disabled={autoClear} aria-disabled={autoClear} style={fieldsetStyle}>
        <SettingsSection>
          {switchRow("historyEnabled", "settings.history.historyEnabled", "settings.history.historyEnabledNote")}
          <SettingRow title={t("settings.general.historyTimestampFormat")} note={t("settings.general.historyTimestampFormatNote")}>
            <select
              className="control"
              aria-label={t("settings.general.historyTimestampFormat")}
              value={settings.historyTimestampFormat}
              onChange={(event) => updateSettings({ historyTimestampFormat: event.target.value })}
            >
              {timestampFormats.map((f) => (
                <option key={f.id} value={f.id}>
                  {t(f.key)}
                </option>
              ))}
            </select>
          </SettingRow>
          {switchRow("avoidDuplicates", "settings.history.avoidDuplicates")}
          {switchRow("saveAiResults", "settings.history.saveAiResults")}
          <SettingRow title={t("settings.history.maxClipSize")} note={t("settings.history.maxClipSizeNote")}>
            <span>{t("settings.history.maxClipSizeValue")}</span>
          </SettingRow>
        </SettingsSection>
      </fieldset>
      <SecurityNote />
    </>
  );
}
