import { useRef, type ReactElement } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeftIcon } from "@phosphor-icons/react/dist/csr/ArrowLeft";
import { ArrowSquareOutIcon } from "@phosphor-icons/react/dist/csr/ArrowSquareOut";
import { CaretDownIcon } from "@phosphor-icons/react/dist/csr/CaretDown";
import { InfoIcon } from "@phosphor-icons/react/dist/csr/Info";
import { XIcon } from "@phosphor-icons/react/dist/csr/X";
import type { PaletteActionDisplay } from "../../catalogues/appearance";
import type { ConfiguredAction } from "../../catalogues/actions";
import { PaletteDensitySwitch } from "../../shared/PaletteDensitySwitch";
import { useFocusLanding } from "../../shared/useFocusLanding";
import { startWindowDrag } from "../../shared/windowChrome";
import { InlineIconGlyph } from "./InlineIconGlyph";
import { TranslatePicker } from "./TranslatePicker";

export interface InlineRun {
  action: ConfiguredAction;
  status: "working" | "done" | "error";
  text: string;
}

export interface InlinePaletteProps {
  view: "palette" | "result";
  iconId: string;
  providerName: string | undefined;
  display: PaletteActionDisplay;
  text: string;
  sensitive: boolean;
  /** No provider is chosen (the build has no managed service and the person picked none): nothing can run. */
  providerMissing: boolean;
  sourceAppName: string;
  favorites: ConfiguredAction[];
  allActions: ConfiguredAction[];
  compact: boolean;
  expanded: boolean;
  pickerOpen: boolean;
  translateTo: string;
  run: InlineRun | null;
  /** A question over the card (a long text to send), or null. */
  question: ReactElement | null;
  /** Why the last press sent nothing, or empty. */
  notice: string;
  onDisplayChange: (mode: PaletteActionDisplay) => void;
  onTextChange: (text: string) => void;
  onClear: () => void;
  onExpandedChange: (expanded: boolean) => void;
  onPickerChange: (open: boolean) => void;
  onRun: (action: ConfiguredAction, language?: string) => void;
  onBack: () => void;
  onOpenInMain: () => void;
  onClose: () => void;
  onCopy: () => void;
  onCopyAndPaste: () => void;
  onRetry: () => void;
  /** Settings → AI in the main window. */
  onChooseProvider: () => void;
}

export function InlinePalette(props: InlinePaletteProps) {
  const { t } = useTranslation();
  const { view, run } = props;
  return (
    <div className="inlinePalette" role="dialog" aria-label={t("overlay.inline.dialogAriaLabel")}>
      <div className="inlinePaletteHeader" data-drag-region="" onPointerDown={startWindowDrag}>
        {view === "result" ? (
          <button
            type="button"
            aria-label={t("overlay.inline.backToPaletteAriaLabel")}
            data-tip={t("overlay.inline.backToPaletteTip")}
            onClick={props.onBack}
          >
            <ArrowLeftIcon size={14} aria-hidden="true" />
          </button>
        ) : (
          <InlineIconGlyph id={props.iconId} size={18} />
        )}
        <span className="inlinePaletteTitle">Text</span>
        {props.providerName !== undefined && (
          <span className="providerBadge" data-no-drag="">
            {props.providerName}
          </span>
        )}
        {view === "palette" && !props.providerMissing && <PaletteDensitySwitch value={props.display} onChange={props.onDisplayChange} />}
        <button
          type="button"
          aria-label={t("overlay.inline.openInTavimoreAriaLabel")}
          data-tip={t("overlay.inline.openInTavimoreTip")}
          onClick={props.onOpenInMain}
        >
          <ArrowSquareOutIcon size={14} aria-hidden="true" />
        </button>
        <button type="button" aria-label={t("overlay.inline.closeAriaLabel")} data-tip={t("overlay.inline.closeTip")} onClick={props.onClose}>
          <XIcon size={14} aria-hidden="true" />
        </button>
      </div>
      {view === "result" && run ? <ResultView {...props} run={run} /> : <PaletteBody {...props} />}
      <span hidden aria-hidden="true" data-selection-length={props.text.length} data-source-app={props.sourceAppName} />
      {props.question}
    </div>
  );
}

function PaletteBody(props: InlinePaletteProps) {
  const { t, i18n } = useTranslation();
  if (props.sensitive) return <p>{t("overlay.inline.sensitiveState")}</p>;
  const count = props.text.length;
  return (
    <>
      <div role="group" aria-label={t("overlay.inline.capturedSelectionAriaLabel")}>
        <div>
          <span>{t("overlay.inline.actingOnLabel")}</span>
          {/* there before it has anything to say, so that a screen reader hears it when it does; above the
              text, where the tip of the focused action does not cover it */}
          <span className="inlineNotice" role="status">
            {props.notice}
          </span>
          <button type="button" aria-label={t("overlay.inline.clearText")} data-tip={t("overlay.inline.clearText")} onClick={props.onClear}>
            {t("overlay.inline.clear")}
          </button>
        </div>
        <textarea
          className="inlinePreviewEditor"
          dir="auto"
          autoComplete="off"
          aria-label="Editable captured text"
          placeholder="Copy text (Ctrl+C), or type here"
          value={props.text}
          onChange={(event) => props.onTextChange(event.target.value)}
        />
        <span>{`(${new Intl.NumberFormat(i18n.language).format(count)} ${t("overlay.inline.character", { count })})`}</span>
      </div>
      {props.providerMissing ? <ChooseProvider onChoose={props.onChooseProvider} /> : <ActionList {...props} />}
    </>
  );
}

/** In place of the actions while none could run: the main window's own words, and the way to a choice. */
function ChooseProvider({ onChoose }: { onChoose: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="banner" role="status" data-section="provider-setup">
      <InfoIcon aria-hidden="true" />
      <span>{t("panel.chooseProvider")}</span>
      <button type="button" className="linkButton" onClick={onChoose}>
        {t("panel.openSettingsAi")}
      </button>
    </div>
  );
}

function ActionList(props: InlinePaletteProps) {
  const { t } = useTranslation();
  if (props.pickerOpen) {
    return (
      <TranslatePicker
        className="translatePicker"
        current={props.translateTo}
        defaultMark="text"
        onBack={() => props.onPickerChange(false)}
        onChoose={(language) => {
          props.onPickerChange(false);
          const translate = props.allActions.find((a) => a.id === "translate");
          if (translate) props.onRun(translate, language);
        }}
      />
    );
  }
  if (props.compact && !props.expanded) {
    return (
      <>
        <div className="inlinePaletteFavorites" data-density={props.display}>
          {props.favorites.map((action, i) => (
            <ActionChip key={action.id} action={action} primary={i === 0} {...props} />
          ))}
        </div>
        <button type="button" onClick={() => props.onExpandedChange(true)}>
          {t("overlay.inline.showAllActions")}
          <CaretDownIcon size={12} aria-hidden="true" />
        </button>
      </>
    );
  }
  return (
    <>
      <div className="inlinePaletteGrid" data-density={props.display}>
        {props.allActions.map((action) => (
          <ActionChip key={action.id} action={action} primary={false} {...props} />
        ))}
      </div>
      {props.compact && (
        <button type="button" onClick={() => props.onExpandedChange(false)}>
          {t("overlay.inline.showLess")}
          <CaretDownIcon size={12} aria-hidden="true" style={{ transform: "rotate(180deg)" }} />
        </button>
      )}
    </>
  );
}

function ActionChip({ action, primary, onRun, onPickerChange, pickerOpen }: InlinePaletteProps & { action: ConfiguredAction; primary: boolean }) {
  const { t } = useTranslation();
  const chip = (
    <button
      type="button"
      className={primary ? "inlineChip primary" : "inlineChip"}
      aria-label={action.label}
      data-tip={`${action.label} — ${action.hint}`}
      onClick={() => onRun(action)}
    >
      <action.Icon size={16} weight="duotone" aria-hidden="true" />
      <span className="actionLabel">{action.label}</span>
    </button>
  );
  if (action.id !== "translate") return chip;
  return (
    <span className="actionChipSplit">
      {chip}
      <button
        type="button"
        className="inlineChip"
        aria-label={t("overlay.inline.chooseLangAriaLabel")}
        aria-haspopup="menu"
        aria-expanded={pickerOpen}
        onClick={() => onPickerChange(true)}
      >
        <CaretDownIcon size={12} aria-hidden="true" />
      </button>
    </span>
  );
}

function ResultView(props: InlinePaletteProps & { run: InlineRun }) {
  const { t } = useTranslation();
  const { run } = props;
  const statusKey = { working: "overlay.inline.statusWorking", done: "overlay.inline.statusReady", error: "overlay.inline.statusError" }[run.status];
  const view = useRef<HTMLDivElement>(null);
  useFocusLanding(view, run);
  return (
    <div ref={view} className="inlineResult">
      <div>
        <strong>{run.action.label}</strong> <span>{t(statusKey)}</span>
      </div>
      {run.status === "working" ? (
        <p>{t("overlay.inline.statusWorking")}</p>
      ) : (
        <textarea readOnly dir="auto" autoComplete="off" aria-label={t("overlay.inline.resultTextareaAriaLabel", { label: run.action.label })} value={run.text} />
      )}
      <div className="inlineResultButtons">
        {run.status === "error" && (
          <button type="button" onClick={props.onRetry}>
            {t("overlay.inline.retryButton")}
          </button>
        )}
        <button type="button" onClick={props.onClose}>
          {t("overlay.inline.closeButton")}
        </button>
        {run.status === "done" && (
          <>
            <button type="button" onClick={props.onCopy}>
              {t("overlay.inline.copyButton")}
            </button>
            <button type="button" className="primary" data-tip={t("overlay.inline.copyAndPasteTip")} onClick={props.onCopyAndPaste}>
              {t("overlay.inline.copyAndPasteButton")}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
