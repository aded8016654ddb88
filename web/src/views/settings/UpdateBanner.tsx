import { memo, useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import type { UpdateState } from "./updateReducer";

export interface UpdateBannerProps {
  state: UpdateState;
  onUpdateNow: () => void;
  onLater: () => void;
  onRelaunch: () => void;
  onDismiss: () => void;
  onRetry: () => void;
  onCancel: () => void;
}

function symbolFor(phase: UpdateState["phase"]): string {
  if (phase === "ready" || phase === "uptodate") return "✓";
  if (phase === "error") return "!";
  if (phase === "managed") return "i";
  return "↑";
}

// The relaunch was refused: the sentence replaces the offer, and focus, which was on the button that went,
// moves to the one left.
function StartByHand({ version, onDismiss }: { version: string; onDismiss: () => void }) {
  const { t } = useTranslation();
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => button.current?.focus(), []);
  return (
    <>
      <strong>{t("updates.ready.title")}</strong>
      <span>{t("updates.ready.byHand", { version })}</span>
      <div>
        <button type="button" ref={button} onClick={onDismiss}>
          {t("updates.actions.onNextLaunch")}
        </button>
      </div>
    </>
  );
}

function BannerBody({ state, onUpdateNow, onLater, onRelaunch, onDismiss, onRetry, onCancel }: UpdateBannerProps) {
  const { t } = useTranslation();
  switch (state.phase) {
    case "available":
      return (
        <>
          <strong>{t("updates.available.title", { version: state.version })}</strong>
          {state.notes !== "" && (
            <details>
              <summary>{t("updates.available.whatsNew")}</summary>
              <p style={{ whiteSpace: "pre-wrap" }}>{state.notes}</p>
            </details>
          )}
          <div>
            <button type="button" className="primary" onClick={onUpdateNow}>
              {t("updates.actions.updateNow")}
            </button>
            <button type="button" onClick={onLater}>
              {t("updates.actions.later")}
            </button>
          </div>
        </>
      );
    case "downloading":
      return (
        <>
          <strong>{t("updates.downloading.title")}</strong>
          <span>{t("updates.downloading.progress", { version: state.version, percent: state.percent })}</span>
          <div
            className="updateProgress"
            role="progressbar"
            aria-label={t("updates.downloading.title")}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={state.percent}
          >
            <span style={{ width: `${state.percent}%` }} />
          </div>
          <div>
            <button type="button" onClick={onCancel}>
              {t("common.cancel")}
            </button>
          </div>
        </>
      );
    case "ready":
      if (state.byHand) return <StartByHand version={state.version} onDismiss={onDismiss} />;
      return (
        <>
          <strong>{t("updates.ready.title")}</strong>
          <span>{t("updates.ready.note", { version: state.version })}</span>
          <div>
            <button type="button" className="primary" onClick={onRelaunch}>
              {t("updates.actions.relaunchNow")}
            </button>
            <button type="button" onClick={onDismiss}>
              {t("updates.actions.onNextLaunch")}
            </button>
          </div>
        </>
      );
    case "managed":
      return <span>{t("updates.managed", { version: state.version })}</span>;
    case "error":
      // One plain sentence; a failed check says no more (its text is in the log), a failed install gives the
      // technical reason after it.
      return (
        <>
          <strong>{t("updates.error.title")}</strong>
          <span>{t(state.stage === "check" ? "updates.error.check" : "updates.error.install")}</span>
          {state.stage === "install" && <small className="updateBannerDetail">{state.detail}</small>}
          <div>
            <button type="button" className="primary" onClick={onRetry}>
              {t("updates.actions.retry")}
            </button>
            <button type="button" onClick={onDismiss}>
              {t("updates.actions.dismiss")}
            </button>
          </div>
        </>
      );
    case "uptodate":
      return <span>{t("updates.upToDate", { version: state.version })}</span>;
    default:
      return null;
  }
}

/** One banner for every update state; the panel and the settings view show the same element. */
export const UpdateBanner = memo(function UpdateBanner(props: UpdateBannerProps) {
  const { t } = useTranslation();
  const { phase } = props.state;
  if (phase === "idle" || phase === "checking") return null;
  return (
    <div className={phase === "error" ? "updateBanner updateBannerError" : "updateBanner"} role="status">
      <span className="updateBannerIcon" aria-hidden="true">
        {symbolFor(phase)}
      </span>
      <div className="updateBannerBody">
        <BannerBody {...props} />
      </div>
      {phase !== "downloading" && (
        <button type="button" className="iconButton" aria-label={t("updates.actions.dismiss")} onClick={props.onDismiss}>
          ✕
        </button>
      )}
    </div>
  );
});
