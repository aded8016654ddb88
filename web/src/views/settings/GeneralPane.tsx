import { useTranslation } from "react-i18next";
import { colorThemes, inlineActionIcons } from "../../catalogues/appearance";
import { translateTargets, uiLanguageLabel, uiLanguagesByEnglishName } from "../../catalogues/languages";
import type { AppSettings } from "../../settings/types";
import { InlineIconGlyph } from "../overlay/InlineIconGlyph";
import { SettingRow, SettingsGrid, SettingsHeader, SettingsSection, ToggleSwitch } from "./blocks";

export interface GeneralPaneProps {
  settings: AppSettings;
  updateSettings: (patch: Partial<AppSettings>) => void;
  chooseLanguage: (code: string) => void;
  setThemeSetting: (mode: string) => void;
  setColorTheme: (id: string) => void;
  toggle: (setting: keyof AppSettings & string) => void;
  toggleLaunchAtLogin: () => void | Promise<void>;
}

const appearanceModes = [
  { id: "system", key: "settings.general.themeSystem" },
  { id: "light", key: "settings.general.themeLight" },
  { id: "dark", key: "settings.general.themeDark" },
] as const;

/** The stored minimum length for a typed value: 0 or not a number is 1, then 1..500. */
export function minTextLengthFromInput(text: string): number {
  const value = Number(text);
  const atLeastOne = !Number.isFinite(value) || text.trim() === "" || value === 0 ? 1 : value;
  return Math.min(500, Math.max(1, atLeastOne));
}

export function GeneralPane(props: GeneralPaneProps) {
  const { t, i18n } = useTranslation();
  const { settings, updateSettings, toggle } = props;
  const switchRow = (setting: keyof AppSettings & string, titleKey: string, noteKey: string, title?: string) => (
    <SettingRow title={title ?? t(titleKey)} note={t(noteKey)}>
      <ToggleSwitch on={Boolean(settings[setting])} label={title ?? t(titleKey)} onClick={() => toggle(setting)} />
    </SettingRow>
  );
  const customTarget = settings.translateTo !== "" && !translateTargets.includes(settings.translateTo);

  return (
    <>
      <SettingsHeader title={t("settings.titles.general")} />
      <SettingsGrid>
        <SettingsSection label={t("settings.groups.app")}>
          <SettingRow title={t("settings.general.language")}>
            <select
              className="control"
              aria-label={t("settings.general.language")}
              value={settings.language}
              onChange={(event) => props.chooseLanguage(event.target.value)}
            >
              {uiLanguagesByEnglishName(i18n.language).map((language) => (
                <option key={language.code} value={language.code}>
                  {uiLanguageLabel(language)}
                </option>
              ))}
            </select>
          </SettingRow>
          <SettingRow title={t("settings.general.launchAtLogin")} note={t("settings.general.launchAtLoginNote")}>
            <ToggleSwitch
              on={settings.launchAtLogin}
              label={t("settings.general.launchAtLogin")}
              onClick={() => void props.toggleLaunchAtLogin()}
            />
          </SettingRow>
          <SettingRow title={t("settings.general.theme")} note={t("settings.general.themeNote")}>
            <div className="themeSwatchPicker" role="radiogroup" aria-label={t("settings.general.themeAriaLabel")}>
              {colorThemes.map((theme) => {
                const name = t(`settings.general.themeName.${theme.id}`, { defaultValue: theme.englishName });
                return (
                  <button
                    key={theme.id}
                    type="button"
                    role="radio"
                    aria-checked={settings.colorTheme === theme.id}
                    className={settings.colorTheme === theme.id ? "selected" : undefined}
                    aria-label={name}
                    data-tip={name}
                    onClick={() => props.setColorTheme(theme.id)}
                  >
                    <span className="themeSwatch" style={{ background: theme.swatch.background }}>
                      <span style={{ background: theme.swatch.primary }} />
                      <span style={{ background: theme.swatch.accent }} />
                    </span>
                  </button>
                );
              })}
            </div>
          </SettingRow>
          <SettingRow title={t("settings.general.appearance")} note={t("settings.general.appearanceNote")}>
            <div className="themePicker" role="radiogroup" aria-label={t("settings.general.appearanceAriaLabel")}>
              {appearanceModes.map((mode) => (
                <button
                  key={mode.id}
                  type="button"
                  role="radio"
                  aria-checked={settings.theme === mode.id}
                  className={settings.theme === mode.id ? "selected" : undefined}
                  onClick={() => props.setThemeSetting(mode.id)}
                >
                  {t(mode.key)}
                </button>
              ))}
            </div>
          </SettingRow>
        </SettingsSection>

        <SettingsSection label={t("settings.groups.inlineMode")}>
          {switchRow("inlineAutoShow", "settings.general.showFloatingIcon", "settings.general.showFloatingIconNote")}
          {switchRow(
            "inlineShortcutEnabled",
            "settings.general.inlineShortcut",
            "settings.general.inlineShortcutNote",
            t("settings.general.inlineShortcut", { shortcut: settings.inlineShortcut }),
          )}
          <SettingRow title={t("settings.general.inlineActionIcon")} note={t("settings.general.inlineActionIconNote")}>
            <div className="iconPicker" role="radiogroup" aria-label={t("settings.general.inlineActionIconAriaLabel")}>
              {inlineActionIcons.map((icon) => {
                const name = t(icon.labelKey, { defaultValue: icon.englishLabel });
                return (
                  <button
                    key={icon.id}
                    type="button"
                    role="radio"
                    aria-checked={settings.inlineActionIcon === icon.id}
                    className={settings.inlineActionIcon === icon.id ? "selected" : undefined}
                    aria-label={name}
                    data-tip={name}
                    onClick={() => updateSettings({ inlineActionIcon: icon.id })}
                  >
                    <InlineIconGlyph id={icon.id} size={18} />
                  </button>
                );
              })}
            </div>
          </SettingRow>
          {switchRow("compactMiniPalette", "settings.general.compactMiniPalette", "settings.general.compactMiniPaletteNote")}
        </SettingsSection>

        <SettingsSection label={t("settings.groups.behavior")} variant="wide">
          <SettingRow title={t("settings.general.minTextLength")} note={t("settings.general.minTextLengthNote")}>
            <input
              className="control"
              type="number"
              min={1}
              max={500}
              aria-label={t("settings.general.minTextLength")}
              value={settings.minCopiedTextLength}
              onChange={(event) => updateSettings({ minCopiedTextLength: minTextLengthFromInput(event.target.value) })}
            />
          </SettingRow>
          {switchRow("showRecentActivity", "settings.general.showRecentActivity", "settings.general.showRecentActivityNote")}
          {switchRow("playCompletionSounds", "settings.general.playCompletionSounds", "settings.general.playCompletionSoundsNote")}
          {switchRow("voicePillAutoShow", "settings.general.voicePillAutoShow", "settings.general.voicePillAutoShowNote")}
          {switchRow("autoCheckUpdates", "settings.general.autoCheckUpdates", "settings.general.autoCheckUpdatesNote")}
          <SettingRow title={t("settings.ai.translateTo")}>
            <select
              className="control"
              aria-label={t("settings.ai.translateTo")}
              value={settings.translateTo}
              onChange={(event) => updateSettings({ translateTo: event.target.value })}
            >
              {customTarget && (
                <option value={settings.translateTo}>
                  {settings.translateTo} {t("settings.ai.translateCustomSuffix")}
                </option>
              )}
              {translateTargets.map((target) => (
                <option key={target} value={target}>
                  {target}
                </option>
              ))}
            </select>
          </SettingRow>
        </SettingsSection>
      </SettingsGrid>
    </>
  );
}
