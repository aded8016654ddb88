import { useEffect, useLayoutEffect, useRef, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { ConfiguredAction } from "../../catalogues/actions";
import type { SettingsController } from "../../controllers/useSettingsController";
import type { AppSettings } from "../../settings/types";
import type { AiUsage } from "../../shared/dailyCap";
import { AboutPane } from "./AboutPane";
import { ActionsPane } from "./ActionsPane";
import { AiPane } from "./AiPane";
import { GeneralPane } from "./GeneralPane";
import { HistoryPane } from "./HistoryPane";
import { IgnoredAppsPane } from "./IgnoredAppsPane";
import { SettingsRail } from "./SettingsRail";
import { ShortcutPane } from "./ShortcutPane";
import { tabNameKey, type SettingsTab } from "./tabs";
import type { ConfirmFn, ManagedAccount } from "./types";
import type { ActionsController } from "./useActionsController";
import type { AiSettingsController } from "./useAiSettingsController";
import { useManagedPaneStatus } from "./useManagedPaneStatus";

/** Everything the panes need from the main window. */
export interface SettingsPanelProps {
  settings: AppSettings;
  updateSettings: (patch: Partial<AppSettings>) => void;
  /** A field typed key by key: stored and drawn at a pause, when settled (the field left) or as the page ends. */
  typeSettings: (patch: Partial<AppSettings>) => void;
  settleTypedSettings: () => void;
  /** Stores the UI language and switches to it. */
  chooseLanguage: (code: string) => void;
  confirm: ConfirmFn;
  /** The settings controller of the main window, with the provider and action parts beside it. */
  controller: SettingsController;
  ai: AiSettingsController;
  actions: ActionsController;
  configuredActions: readonly ConfiguredAction[];
  aiUsage: AiUsage;
  setThemeSetting: (mode: string) => void;
  setColorTheme: (id: string) => void;
  /** The main window's managed account. */
  account: ManagedAccount | undefined;
  /** False when this build has no managed service to sign in to. */
  signInOffered: boolean;
  /** Opens the sign-in dialog. */
  onSignIn: () => void;
  onSignOut: () => void;
  checkNow: () => void;
  updatesSupported: boolean;
  checkingUpdate: boolean;
  replayWelcomeTour: () => void;
}

export interface SettingsViewProps {
  settingsTab: SettingsTab;
  onSelectTab: (tab: SettingsTab) => void;
  onClose: () => void;
  onSave: () => void;
  railCollapsed: boolean;
  onToggleRail: () => void;
  updateBanner: ReactNode;
  panelProps: SettingsPanelProps;
}

/** Picks the pane of the tab; its local state (typed key, account view) lives while the view is open. */
function PaneContainer({ tab, props }: { tab: SettingsTab; props: SettingsPanelProps }) {
  const apiKeyDraft = useRef("");
  const managed = useManagedPaneStatus(props.settings.provider, props.account);
  const { settings, updateSettings, controller } = props;
  switch (tab) {
    case "AI":
      return (
        <AiPane
          settings={settings}
          updateSettings={updateSettings}
          typeSettings={props.typeSettings}
          settleTypedSettings={props.settleTypedSettings}
          ai={props.ai}
          aiUsage={props.aiUsage}
          managed={managed}
          managedAvailable={props.signInOffered}
          apiKeyDraft={apiKeyDraft}
          onOpenSignIn={props.onSignIn}
          onSignOut={props.onSignOut}
        />
      );
    case "Actions":
      return <ActionsPane configuredActions={props.configuredActions} actions={props.actions} confirm={props.confirm} />;
    case "General":
      return (
        <GeneralPane
          settings={settings}
          updateSettings={updateSettings}
          chooseLanguage={props.chooseLanguage}
          setThemeSetting={props.setThemeSetting}
          setColorTheme={props.setColorTheme}
          toggle={controller.toggle}
          toggleLaunchAtLogin={controller.toggleLaunchAtLogin}
        />
      );
    case "Shortcut":
      return (
        <ShortcutPane
          settings={settings}
          configuredActions={props.configuredActions}
          shortcutStatus={controller.shortcutStatus}
          updateShortcut={controller.updateShortcut}
          applyGlobalShortcutChange={controller.applyGlobalShortcutChange}
          applyInlineShortcutChange={controller.applyInlineShortcutChange}
          applyCaptureShortcutChange={controller.applyCaptureShortcutChange}
          applyVoiceShortcutChange={controller.applyVoiceShortcutChange}
          resetAllShortcuts={controller.resetAllShortcuts}
          confirm={props.confirm}
        />
      );
    case "History":
      return <HistoryPane settings={settings} updateSettings={updateSettings} toggle={controller.toggle} />;
    case "Ignored Apps":
      return <IgnoredAppsPane settings={settings} controller={controller} />;
    default:
      return (
        <AboutPane
          replayWelcomeTour={props.replayWelcomeTour}
          onCheckForUpdates={props.checkNow}
          checkingUpdate={props.checkingUpdate}
          updatesSupported={props.updatesSupported}
        />
      );
  }
}

/** The main window's settings view: update banner, rail and pane, and the Save / Close row. */
export function SettingsView(props: SettingsViewProps) {
  const { t } = useTranslation();
  const { settingsTab, panelProps } = props;
  const pane = useRef<HTMLDivElement>(null);
  // one scrolling pane serves every tab: each tab opens at its top
  useLayoutEffect(() => {
    if (pane.current) pane.current.scrollTop = 0;
  }, [settingsTab]);
  // Opened by a control that went with the panel ("Open Settings → AI", the tour's last step): the focus lands
  // in the pane it opened rather than at the top of the page. Opened from the gear, it stays on the gear.
  useEffect(() => {
    if (document.activeElement === null || document.activeElement === document.body) pane.current?.focus();
  }, []);

  return (
    <div className="settingsView">
      {props.updateBanner}
      <div className="settingsLayout">
        <SettingsRail
          active={settingsTab}
          onSelect={props.onSelectTab}
          collapsed={props.railCollapsed}
          onToggleCollapsed={props.onToggleRail}
        />
        <div ref={pane} className="settingsPane" role="tabpanel" aria-label={t(tabNameKey(settingsTab))} tabIndex={-1}>
          <PaneContainer tab={settingsTab} props={panelProps} />
        </div>
      </div>
      <div className="settingsFooter">
        <button type="button" className="primary" onClick={props.onSave}>
          {t("settings.save")}
        </button>
        <button type="button" onClick={props.onClose}>
          {t("settings.close")}
        </button>
      </div>
    </div>
  );
}
