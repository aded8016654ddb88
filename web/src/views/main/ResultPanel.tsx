import { memo } from "react";
import { useTranslation } from "react-i18next";
import { inDesktopShell } from "../../bridge";
import { ArrowsClockwiseIcon, LockIcon } from "./icons";
import { resultTone } from "./panelRules";

export interface ResultPanelProps {
  result: string;
  working: boolean;
  /** The selected action's label, or undefined when the id has no configured action. */
  actionLabel: string | undefined;
  /** The text shown is a failed run's error: it can be run again and copied (to report it), never pasted. */
  failed: boolean;
  needsSignIn: boolean;
  onSignIn: () => void;
  onRegenerate: () => void;
  onCopy: () => void;
  onCopyAndPaste: () => void;
}

const toneLabelKeys = { warn: "status.workingLabel", broken: "overlay.inline.statusError", ok: "status.ready" } as const;

export const ResultPanel = memo(function ResultPanel(props: ResultPanelProps) {
  const { result, working } = props;
  const { t } = useTranslation();

  if (props.needsSignIn) {
    return (
      <section className="result">
        <div className="signInCta">
          <LockIcon aria-hidden="true" />
          <h3>{t("signIn.runActionTitle")}</h3>
          <button type="button" className="primary" onClick={props.onSignIn}>
            {t("signIn.cta")}
          </button>
        </div>
      </section>
    );
  }

  const tone = resultTone(result, working);
  const empty = result === "";
  return (
    <section className="result">
      <div className="resultHeader">
        <span className="resultTitle">{props.actionLabel ?? t("panel.result")}</span>
        <span className="resultStatus" data-tone={tone}>
          {tone !== "idle" && t(toneLabelKeys[tone])}
        </span>
        <div className="resultActions">
          <button type="button" data-tip={t("panel.regenerateTip")} disabled={empty || working} onClick={props.onRegenerate}>
            <ArrowsClockwiseIcon />
            {t("panel.regenerate")}
          </button>
          <button type="button" disabled={empty} onClick={props.onCopy}>
            {t("panel.copy")}
          </button>
          {inDesktopShell && (
            <button type="button" className="primary" data-tip={t("panel.copyAndPasteTip")} disabled={empty || props.failed} onClick={props.onCopyAndPaste}>
              {t("panel.copyAndPaste")}
            </button>
          )}
        </div>
      </div>
      <pre className="resultText" dir="auto">
        {empty ? t("panel.resultPlaceholder") : result}
      </pre>
    </section>
  );
});
