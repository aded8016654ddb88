import { memo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { ActionDisplay } from "../../catalogues/appearance";
import { actionDisplayModes } from "../../catalogues/appearance";
import type { ConfiguredAction } from "../../catalogues/actions";
import type { AppSettings } from "../../settings/types";
import { providerDisplayName } from "../../shared/providers";
import { ArrowRightIcon, CameraIcon, CaretDownIcon, InfoIcon, MicrophoneIcon, XIcon } from "./icons";
import { providerBannerKey } from "./panelRules";
import { TranslateMenu } from "./TranslateMenu";

export interface ActionAreaProps {
  settings: AppSettings;
  updateSettings: (patch: Partial<AppSettings>) => void;
  textActions: readonly ConfiguredAction[];
  imageActions: readonly ConfiguredAction[];
  /** Text actions are off while the input is sensitive or the provider needs setup. */
  textActionsDisabled: boolean;
  needsSetup: boolean;
  /** The provider's state is not known yet: actions wait, without a setup hint. */
  providerPending: boolean;
  /** Say what the provider needs (or that one must be chosen), with the way to Settings → AI. */
  showSetupBanner: boolean;
  providerChosen: boolean;
  openAiSettings: () => void;
  /** Why the last action did not run; "" when there is nothing to say. */
  notice: string;
  imageThumbnail: string | undefined;
  showTextGrid: boolean;
  voiceSupported: boolean;
  /** False in a build without the managed service: nothing then points at it. */
  managedAvailable: boolean;
  runAction: (id: string, target?: string) => void;
  openCaptureOverlay: () => void;
  openVoicePill: () => void;
  clearImageSection: () => void;
}

/** The small density glyph of a display mode: a square, a bar unless "icon", a key only in "shortcut". */
function DensityGlyph({ mode }: { mode: ActionDisplay }) {
  return (
    <svg width="18" height="10" viewBox="0 0 18 10" aria-hidden="true">
      <rect x="0" y="2" width="6" height="6" rx="1" fill="currentColor" />
      {mode !== "icon" && <rect x="8" y="4" width="5" height="2" rx="1" fill="currentColor" />}
      {mode === "shortcut" && <rect x="14" y="3" width="4" height="4" rx="1" fill="none" stroke="currentColor" />}
    </svg>
  );
}

function ActionButtonBody({ action, caption }: { action: ConfiguredAction; caption: string }) {
  return (
    <>
      <action.Icon size={16} weight="duotone" />
      <span className="actionLabel">{action.label}</span>
      <span className="actionShortcut">{caption}</span>
    </>
  );
}

export const ActionArea = memo(function ActionArea(props: ActionAreaProps) {
  const { settings, textActionsDisabled, needsSetup, imageThumbnail } = props;
  const { t } = useTranslation();
  const [menuOpen, setMenuOpen] = useState(false);
  const splitChip = useRef<HTMLDivElement>(null);
  const captionOf = (action: ConfiguredAction) => settings.actionShortcuts[action.id] || action.hint;
  const voiceTip = props.voiceSupported ? t("voice.recordButton") : t(props.managedAvailable ? "voice.needsProvider" : "voice.needsOpenAi");

  const imageTip = (action: ConfiguredAction) => {
    if (!imageThumbnail) return t("status.noClipboardImage");
    if (needsSetup) return t("panel.setupProviderTip");
    return action.hint;
  };

  return (
    <div className="actionArea" aria-busy={props.providerPending || undefined}>
      <div className="actionAreaHeader">
        <span className="sectionEyebrow">{t("actionDisplay.sectionLabel")}</span>
        <button type="button" data-tip={t("panel.takeScreenshot")} onClick={props.openCaptureOverlay}>
          <CameraIcon />
          {t("panel.takeScreenshot")}
        </button>
        {/* named by its text, as a person reading it would say it; the tip tells why it is off */}
        <button type="button" disabled={!props.voiceSupported} data-tip={voiceTip} onClick={props.openVoicePill}>
          <MicrophoneIcon />
          {t("voice.recordButton")}
        </button>
        <div className="paletteDensitySeg" role="group" aria-label={t("actionDisplay.groupAriaLabel")}>
          {actionDisplayModes.map((mode) => (
            <button
              key={mode.id}
              type="button"
              aria-pressed={settings.actionDisplay === mode.id}
              aria-label={t(mode.labelKey)}
              data-tip={t(mode.labelKey)}
              onClick={() => props.updateSettings({ actionDisplay: mode.id })}
            >
              <DensityGlyph mode={mode.id} />
            </button>
          ))}
        </div>
      </div>
      {props.showSetupBanner && (
        <div className="banner" role="status" data-section="provider-setup">
          <InfoIcon />
          <span>
            {t(providerBannerKey(settings.provider, props.providerChosen), {
              provider: providerDisplayName(settings.provider) ?? settings.provider,
            })}
          </span>
          <button type="button" className="linkButton" onClick={props.openAiSettings}>
            {t("panel.openSettingsAi")}
          </button>
        </div>
      )}
      {props.notice !== "" && (
        <div className="warning" role="alert" data-section="action-notice">
          {props.notice}
        </div>
      )}
      <div className="actionAreaBody" data-density={settings.actionDisplay}>
        {props.showTextGrid && (
          <div className="actionGrid" data-tour-anchor="action-grid">
            {props.textActions.map((action) =>
              action.id === "translate" ? (
                <div key={action.id} ref={splitChip} className="actionChipSplit" style={{ position: "relative" }}>
                  <button
                    type="button"
                    disabled={textActionsDisabled}
                    aria-label={action.label}
                    data-tip={action.hint}
                    onClick={() => props.runAction(action.id)}
                  >
                    <ActionButtonBody action={action} caption={settings.translateTo || captionOf(action)} />
                  </button>
                  <button
                    type="button"
                    disabled={textActionsDisabled}
                    aria-label={t("panel.pickTranslationTargetLabel")}
                    data-tip={t("panel.pickTranslationTargetTip")}
                    aria-haspopup="menu"
                    aria-expanded={menuOpen}
                    onClick={() => setMenuOpen(!menuOpen)}
                  >
                    <CaretDownIcon />
                  </button>
                  {menuOpen && (
                    <TranslateMenu
                      current={settings.translateTo}
                      anchor={splitChip}
                      onClose={() => setMenuOpen(false)}
                      onPick={(target) => {
                        setMenuOpen(false);
                        props.runAction("translate", target);
                      }}
                    />
                  )}
                </div>
              ) : (
                <button
                  key={action.id}
                  type="button"
                  disabled={textActionsDisabled}
                  aria-label={action.label}
                  data-tip={action.hint}
                  onClick={() => props.runAction(action.id)}
                >
                  <ActionButtonBody action={action} caption={captionOf(action)} />
                </button>
              ),
            )}
          </div>
        )}
        {imageThumbnail && (
          <div className="imageThumbnail">
            <img src={imageThumbnail} alt={t("panel.sourceImageAlt")} />
            <button
              type="button"
              className="iconButton"
              aria-label={t("panel.clearImageLabel")}
              data-tip={t("panel.clearImageTip")}
              onClick={props.clearImageSection}
            >
              <XIcon />
            </button>
          </div>
        )}
        <div className="imageActionRow">
          {props.imageActions.map((action) => (
            <button
              key={action.id}
              type="button"
              disabled={!imageThumbnail || needsSetup || props.providerPending}
              aria-label={action.label}
              data-tip={imageTip(action)}
              onClick={() => props.runAction(action.id)}
            >
              <action.Icon size={16} weight="duotone" />
              <span className="actionLabel">{action.label}</span>
              <ArrowRightIcon className="actionArrow" />
            </button>
          ))}
        </div>
      </div>
    </div>
  );
});
