import { useState } from "react";
import { useTranslation } from "react-i18next";
import { appVersion, buildCommit, helpPageUrl, makerSite } from "../../brand/constants";
import { Logo } from "../../brand/Logo";
import { usePlatform } from "../../brand/platform";
import { openExternalUrl, quitApplication } from "../../brand/shellRoutines";
import { writeWebClipboard } from "../../shared/clipboard";
import { recentTechnicalErrors } from "../../shared/transportError";
import { SecurityNote } from "./blocks";
import { diagnosticsText, supportMailLink } from "./diagnostics";

export interface AboutPaneProps {
  replayWelcomeTour: () => void;
  onCheckForUpdates: () => void;
  checkingUpdate: boolean;
  updatesSupported: boolean;
}

const copyFeedbackMs = 2_000;

export function AboutPane({ replayWelcomeTour, onCheckForUpdates, checkingUpdate, updatesSupported }: AboutPaneProps) {
  const { t } = useTranslation();
  const { label: platform } = usePlatform();
  const [copyKey, setCopyKey] = useState("settings.about.copyDiagnosticsDefault");
  const supportAddress = t("settings.about.supportEmail");

  const copyDiagnostics = async () => {
    let ok = true;
    try {
      await writeWebClipboard(diagnosticsText(appVersion, buildCommit, platform, recentTechnicalErrors()));
    } catch {
      ok = false;
    }
    setCopyKey(ok ? "settings.about.copyDiagnosticsCopied" : "settings.about.copyDiagnosticsFailed");
    // each press has its own timer; an earlier one is not cancelled
    window.setTimeout(() => setCopyKey("settings.about.copyDiagnosticsDefault"), copyFeedbackMs);
  };

  return (
    <div className="aboutPane">
      <div className="aboutHero">
        <Logo variant="hero" tagline={t("settings.about.tagline")} ariaLabel={t("common.appName")} />
        <p>
          {`v${appVersion} · ${t("settings.about.commitLabel")} `}
          <code>{buildCommit}</code>
          {` · ${platform}`}
        </p>
        <p>
          {t("settings.about.builtBy")}{" "}
          <a href={makerSite} target="_blank" rel="noopener noreferrer">
            Bexona Studio
          </a>
        </p>
        <p>
          {t("settings.about.needHelp")} <a href={supportMailLink(supportAddress, appVersion, platform)}>{supportAddress}</a>
        </p>
      </div>
      <div className="aboutActions field">
        <button type="button" onClick={() => void openExternalUrl(makerSite)}>
          {t("settings.about.studioButton")}
        </button>
        <a
          href={makerSite}
          onClick={(event) => {
            event.preventDefault();
            void openExternalUrl(makerSite);
          }}
        >
          {makerSite}
        </a>
        <button type="button" aria-label={t("settings.about.copyDiagnosticsAriaLabel")} onClick={() => void copyDiagnostics()}>
          {t(copyKey)}
        </button>
        <button type="button" onClick={replayWelcomeTour}>
          {t("settings.about.replayTour")}
        </button>
        {updatesSupported && (
          <button type="button" onClick={onCheckForUpdates}>
            {checkingUpdate ? t("settings.about.checkingForUpdates") : t("updates.actions.checkForUpdates")}
          </button>
        )}
        <button type="button" onClick={() => void openExternalUrl(helpPageUrl)}>
          {t("settings.about.helpButton")}
        </button>
        <button type="button" onClick={() => void quitApplication()}>
          {t("settings.about.quitButton")}
        </button>
      </div>
      <SecurityNote />
    </div>
  );
}
