import { useRef } from "react";
import { useTranslation } from "react-i18next";
import { usePlatform } from "../../brand/platform";
import type { AppInfo } from "../../controllers/historyRules";
import type { SettingsController } from "../../controllers/useSettingsController";
import type { AppSettings } from "../../settings/types";
import { useModal } from "../../shared/useModal";
import { SettingsHeader } from "./blocks";
import { PackageIcon } from "./icons";

export interface IgnoredAppsPaneProps {
  settings: AppSettings;
  controller: SettingsController;
}

function AppPicker({ controller }: { controller: SettingsController }) {
  const { t } = useTranslation();
  const search = useRef<HTMLInputElement>(null);
  const running = controller.appPickerSource === "running";
  const all = running ? controller.runningApps : controller.installedApps;
  const shown: AppInfo[] = running ? controller.filteredRunningApps : controller.filteredInstalledApps;
  const close = () => controller.setAppPickerOpen(false);
  const modal = useModal({ open: true, onEscape: close, initialFocus: search });

  let body;
  if (all.length === 0) body = <p>{t(running ? "settings.ignoredApps.loadingRunning" : "settings.ignoredApps.loadingInstalled")}</p>;
  else if (shown.length === 0) body = <p>{t("settings.ignoredApps.noMatches")}</p>;
  else
    body = shown.map((app) => (
      <button key={`${app.id}\u0000${app.path ?? ""}`} type="button" onClick={() => controller.chooseIgnoredApp(app)}>
        <strong>{app.name}</strong>
        <small>{app.path || app.id}</small>
      </button>
    ));

  return (
    <div className="appPicker" role="presentation" onMouseDown={(event) => event.target === event.currentTarget && close()}>
      <div ref={modal.ref} className="appPickerCard" {...modal.dialogProps}>
        <div className="field">
          <strong id={modal.titleId}>{t("settings.ignoredApps.pickerTitle")}</strong>
          <button type="button" onClick={close}>
            {t("settings.ignoredApps.cancel")}
          </button>
        </div>
        <div className="themePicker" role="group">
          {(["running", "installed"] as const).map((source) => (
            <button
              key={source}
              type="button"
              aria-pressed={controller.appPickerSource === source}
              className={controller.appPickerSource === source ? "selected" : undefined}
              onClick={() => controller.setAppPickerSource(source)}
            >
              {t(source === "running" ? "settings.ignoredApps.sourceRunning" : "settings.ignoredApps.sourceInstalled")}
            </button>
          ))}
        </div>
        <input
          ref={search}
          className="control"
          type="search"
          value={controller.appPickerQuery}
          placeholder={t(running ? "settings.ignoredApps.searchRunning" : "settings.ignoredApps.searchInstalled")}
          onChange={(event) => controller.setAppPickerQuery(event.target.value)}
        />
        <div className="menu">{body}</div>
      </div>
    </div>
  );
}

export function IgnoredAppsPane({ settings, controller }: IgnoredAppsPaneProps) {
  const { t } = useTranslation();
  const { isLinux } = usePlatform();
  const apps = settings.ignoredApps;
  return (
    <>
      <SettingsHeader title={t("settings.titles.ignoredApps")} />
      <p>{t("settings.ignoredApps.intro")}</p>
      <div className="field">
        <button type="button" className="primary" onClick={() => void controller.addIgnoredApp()}>
          {t("settings.ignoredApps.addApp")}
        </button>
        <button type="button" className="primary" onClick={() => void controller.browseForIgnoredApp()}>
          {t(isLinux ? "settings.ignoredApps.browseProgram" : "settings.ignoredApps.browseExe")}
        </button>
      </div>
      <div role="list" className="ignoredList">
        {apps.length > 0 && (
          <div className="ignoredRow" role="presentation">
            <span />
            <strong>{t("settings.ignoredApps.colApp")}</strong>
            <strong>{t("settings.ignoredApps.colSkipHistory")}</strong>
            <strong>{t("settings.ignoredApps.colSkipInlineIcon")}</strong>
            <span />
          </div>
        )}
        {apps.map((app) => (
          <div key={app.id} className="ignoredRow" role="listitem">
            {app.iconBase64 ? (
              <img src={`data:image/png;base64,${app.iconBase64}`} width={24} height={24} alt="" />
            ) : (
              <PackageIcon size={24} aria-hidden="true" />
            )}
            <span>
              <strong>{app.name}</strong>
              <br />
              <small>{app.path || app.id}</small>
            </span>
            <input
              type="checkbox"
              checked={app.skipHistory}
              aria-label={t("settings.ignoredApps.skipHistoryAriaLabel", { name: app.name })}
              data-tip={t("settings.ignoredApps.skipHistoryTip")}
              onChange={(event) => controller.setIgnoredAppFlag(app.id, "skipHistory", event.target.checked)}
            />
            <input
              type="checkbox"
              checked={app.skipInlineIcon}
              aria-label={t("settings.ignoredApps.skipInlineIconAriaLabel", { name: app.name })}
              data-tip={t("settings.ignoredApps.skipInlineIconTip")}
              onChange={(event) => controller.setIgnoredAppFlag(app.id, "skipInlineIcon", event.target.checked)}
            />
            <button
              type="button"
              aria-label={t("settings.ignoredApps.removeAriaLabel", { name: app.name })}
              onClick={() => controller.removeIgnoredApp(app.id)}
            >
              {t("settings.ignoredApps.remove")}
            </button>
          </div>
        ))}
      </div>
      {controller.appPickerOpen && <AppPicker controller={controller} />}
    </>
  );
}
