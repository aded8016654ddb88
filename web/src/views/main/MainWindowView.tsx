import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { inDesktopShell, invoke } from "../../bridge";
import { configuredActions, type ConfiguredAction } from "../../catalogues/actions";
import { useActionRunner } from "../../controllers/useActionRunner";
import { useClipboardImageWatch } from "../../controllers/useClipboardImageWatch";
import { useFitMainWindow } from "../../controllers/useFitMainWindow";
import { useBridgeEvent, useHistoryController } from "../../controllers/useHistoryController";
import { useSettingsController } from "../../controllers/useSettingsController";
import { useWatcherSync } from "../../controllers/useWatcherSync";
import { switchLanguage } from "../../i18n/i18n";
import { useSensitiveVerdict } from "../../sensitive/sensitiveCheck";
import { readStorage, storageKeys, writeStorage } from "../../settings/storage";
import { useSettingsStore } from "../../settings/useSettingsStore";
import { providerChosen, providerModelLabel, supportsVoice } from "../../shared/providers";
import { useManagedDeployment } from "../../shared/useManagedDeployment";
import { openAiSettingsEvent } from "../../shared/openAiSettings";
import { oppositeTheme } from "../../theme/theme";
import { useTheme } from "../../theme/useTheme";
import { appVersion } from "../../brand/constants";
import type { ManagedAccount } from "../settings/types";
import { AccountControl } from "../settings/AccountControl";
import { LanguageSelector } from "../settings/LanguageSelector";
import { SignInModal } from "../settings/SignInModal";
import { UpdateBanner } from "../settings/UpdateBanner";
import { useActionsController } from "../settings/useActionsController";
import { useAiSettingsController } from "../settings/useAiSettingsController";
import { useUpdater } from "../settings/useUpdater";
import { WelcomeSignInBanner } from "../settings/WelcomeSignInBanner";
import { ActionArea } from "./ActionArea";
import { ActivityStrip } from "./ActivityStrip";
import { historyCards } from "./historyFormat";
import { HistoryStrip } from "./HistoryStrip";
import { InputSection } from "./InputSection";
import { needsProviderSetup, providerKeyPending } from "./panelRules";
import { ResultPanel } from "./ResultPanel";
import { StatusFooter } from "./StatusFooter";
import { TopBar } from "./TopBar";
import { resetFirstRunTips, resetTourState, shouldShowTour } from "./tourState";
import { useConfirmDialog } from "../../shared/useConfirmDialog";
import { useElevatedAppWarning } from "./useElevatedAppWarning";
import { useHistoryOperations } from "./useHistoryOperations";
import { useMainInput } from "./useMainInput";
import { useMainWindowKeys } from "./useMainWindowKeys";
import { useManagedAccount } from "./useManagedAccount";
import { useSettingsNavigation } from "./useSettingsNavigation";
import { useStateWhileShown } from "../../shared/useStateWhileShown";
import { WelcomeTour } from "./WelcomeTour";

// Loaded on first use: the settings panes stay out of the main window's first load.
const SettingsView = lazy(() => import("../settings/SettingsView").then((module) => ({ default: module.SettingsView })));

/** The main window: top bar, the panel or the settings view, the status footer and its dialogs. */
export function MainWindowView() {
  const { t } = useTranslation();
  const { settings, setSettings, updateSettings, typeSettings, settleTypedSettings, isFirstRun } = useSettingsStore();
  const { input, inputEmpty, setInput, readInput, attachArea } = useMainInput();
  const [result, setResult] = useState("");
  const [working, setWorking] = useState(false);
  const [selectedAction, setSelectedAction] = useState("fix_grammar");
  // the literal English word, not a translation
  const [status, setStatus] = useStateWhileShown("Ready");
  const [signInOpen, setSignInOpen] = useState(false);
  const [tourOpen, setTourOpen] = useState(shouldShowTour);
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(-1);
  const [notice, setNotice] = useState("");

  const { effectiveTheme, setThemeSetting, setColorTheme } = useTheme(settings.theme, settings.colorTheme, updateSettings);
  const { confirm, confirmModal } = useConfirmDialog();
  const { account, setAccount, refreshAccount, signOut } = useManagedAccount();
  // Without a managed deployment no sign-in can work, so none is offered.
  const managedDeployment = useManagedDeployment();
  const signInOffered = managedDeployment === true;
  const image = useClipboardImageWatch(setResult);
  const settingsButton = useRef<HTMLButtonElement>(null);
  const navigation = useSettingsNavigation({ signedIn: account !== undefined, updateSettings, setStatus, settingsButton });
  const { view, settingsTab, selectTab, showPanel } = navigation;
  // a small window that cannot run actions without a provider leads here
  useBridgeEvent(openAiSettingsEvent, navigation.openAiSettings);
  const history = useHistoryController({
    settings,
    input,
    setInput,
    setResult,
    setStatus,
    refreshImage: image.refreshHasClipboardImage,
    showPanel,
  });
  // The AI controller is built further down; a key moved from old settings refreshes its stored-key flag.
  const refreshHasApiKeyRef = useRef<() => void>(() => {});
  const controller = useSettingsController({
    settings,
    setSettings,
    updateSettings,
    setStatus,
    isFirstRun,
    onApiKeyMigrated: () => refreshHasApiKeyRef.current(),
  });
  useWatcherSync(settings);

  const actions = useMemo(() => configuredActions(settings.actions, t), [settings.actions, t]);
  const actionById = useMemo(() => Object.fromEntries(actions.map((a) => [a.id, a])) as Record<string, ConfiguredAction>, [actions]);
  const textActions = useMemo(() => actions.filter((a) => !a.imageOnly), [actions]);
  const imageActions = useMemo(() => actions.filter((a) => a.imageOnly), [actions]);
  const sensitive = useSensitiveVerdict(input);

  const runner = useActionRunner({
    readInput,
    settings,
    hasClipboardImage: image.hasClipboardImage,
    actionById,
    saveHistory: history.saveHistory,
    lastClipboardRef: history.lastClipboardRef,
    setImageThumbnail: image.setImageThumbnail,
    result,
    setResult,
    selectedAction,
    setSelectedAction,
    setWorking,
    setStatus,
    setNotice,
    confirm,
    refreshAccountStatus: refreshAccount,
  });
  const ai = useAiSettingsController({
    settings,
    setStatus,
    confirm,
    setAiUsage: runner.setAiUsage,
    refreshAiUsage: runner.refreshAiUsage,
  });
  refreshHasApiKeyRef.current = () => void ai.refreshHasApiKey();

  const actionsController = useActionsController({ settings, setSettings, setStatus, configuredActions: actions });
  const updater = useUpdater(settings.autoCheckUpdates, appVersion);
  const updateBanner = (
    <UpdateBanner
      state={updater.state}
      onUpdateNow={updater.onUpdateNow}
      onLater={updater.onLater}
      onRelaunch={updater.onRelaunch}
      onDismiss={updater.onDismiss}
      onRetry={updater.onRetry}
      onCancel={updater.onCancel}
    />
  );

  const chosen = providerChosen(settings.provider, managedDeployment);
  const providerPending = providerKeyPending(settings.provider, ai.apiKeyKnown);
  const needsSetup = !providerPending && needsProviderSetup(settings.provider, ai.hasApiKey, ai.ollamaModels, chosen);
  const textActionsAllowed = !sensitive && !needsSetup && !providerPending;
  const imagePreviewShown = image.imageThumbnail !== undefined;
  const cards = useMemo(() => historyCards(history.history, search), [history.history, search]);
  const operations = useHistoryOperations({
    history,
    confirm,
    setInput,
    setResult,
    setStatus,
    imagePreviewShown,
    clearImageSection: image.clearImageSection,
    refreshImage: image.refreshHasClipboardImage,
  });
  const { elevatedApp, acknowledgeElevatedApp } = useElevatedAppWarning();

  const runAction = useCallback((id: string, target?: string) => void runner.runActionRef.current(id, target), [runner.runActionRef]);
  useMainWindowKeys({
    view,
    actionShortcuts: settings.actionShortcuts,
    runAction,
    cards,
    highlight,
    setHighlight,
    activateEntry: operations.activateEntry,
    textActions,
    textActionsAllowed,
    setStatus,
  });

  // Start-up: the clipboard text, the history, today's usage; the voice pill when asked for.
  const startSettings = useRef(settings);
  const { refreshClipboard, refreshHistory } = history;
  const { refreshAiUsage } = runner;
  useEffect(() => {
    void refreshClipboard();
    void refreshHistory().catch(() => {});
    void refreshAiUsage();
    if (inDesktopShell && startSettings.current.voicePillAutoShow) invoke("open_voice_pill").catch(() => {});
    // once, when the page starts
  }, []);

  useEffect(() => setHighlight(-1), [view, search]);
  // the note on why nothing ran is about the text as it was
  useEffect(() => setNotice(""), [input]);

  const openSignIn = useCallback(() => setSignInOpen(true), []);
  const { setNeedsSignIn } = runner;
  const signedIn = useCallback(
    (signedInAccount: ManagedAccount) => {
      setAccount(signedInAccount);
      setSignInOpen(false);
      setNeedsSignIn(false);
    },
    [setAccount, setNeedsSignIn],
  );
  const [signInBannerDismissed, setSignInBannerDismissed] = useState(() => readStorage(storageKeys.signInBannerDismissed) === "1");
  const dismissSignInBanner = useCallback(() => {
    writeStorage(storageKeys.signInBannerDismissed, "1");
    setSignInBannerDismissed(true);
  }, []);
  const replayWelcomeTour = useCallback(() => {
    resetTourState();
    resetFirstRunTips();
    setTourOpen(true);
    showPanel();
  }, [showPanel]);
  const chooseLanguage = useCallback(
    (code: string) => {
      updateSettings({ language: code });
      switchLanguage(code).catch(() => {});
    },
    [updateSettings],
  );

  const topBar = useRef<HTMLElement>(null);
  const panelContent = useRef<HTMLDivElement>(null);
  const footer = useRef<HTMLElement>(null);
  useFitMainWindow(topBar, panelContent, footer, [
    view,
    inputEmpty,
    result,
    history.history.length,
    settings.historyCardsCollapsed,
    image.imageThumbnail,
    image.textSectionExpanded,
    runner.needsSignIn,
    elevatedApp,
    needsSetup,
    sensitive,
    notice,
    history.recentEvents.length,
    settings.showRecentActivity,
    settings.actionDisplay,
    status,
  ]);

  const canClear = !inputEmpty || result !== "" || imagePreviewShown;
  // Stable, so that the memoised panel sections skip the re-render each keystroke in the input brings.
  const actionLabel = useCallback((id: string) => actionById[id]?.label, [actionById]);
  const { refreshClipboard: refreshClipboardText } = history;
  const refreshClipboardNow = useCallback(() => void refreshClipboardText(), [refreshClipboardText]);
  const { openCaptureOverlay } = controller;
  const openCapture = useCallback(() => void openCaptureOverlay(), [openCaptureOverlay]);
  const openVoicePill = useCallback(() => {
    if (inDesktopShell) invoke("open_voice_pill").catch(() => {});
    else setStatus(t("status.featureRunsInApp"));
  }, [t]);
  const regenerate = useCallback(() => runAction(selectedAction), [runAction, selectedAction]);
  const { copyResult, copyAndPasteResult } = runner;
  const copyResultNow = useCallback(() => void copyResult(), [copyResult]);
  const copyAndPasteNow = useCallback(() => void copyAndPasteResult(), [copyAndPasteResult]);

  return (
    <div className="shell" data-density={view === "panel" ? "compact" : "comfortable"}>
      <TopBar
        ref={topBar}
        settingsShown={view === "settings"}
        effectiveTheme={effectiveTheme}
        onToggleTheme={() => setThemeSetting(oppositeTheme(effectiveTheme))}
        onToggleSettings={navigation.toggleSettings}
        settingsButtonRef={settingsButton}
      >
        {signInOffered && <AccountControl status={account} onSignIn={openSignIn} onSignOut={() => void signOut()} />}
        <LanguageSelector current={settings.language} onSelect={chooseLanguage} />
      </TopBar>
      {view === "panel" ? (
        <section className="panel">
          <div ref={panelContent} className="panelContent">
            {updateBanner}
            <WelcomeSignInBanner
              visible={signInOffered && !account && !signInBannerDismissed}
              onSignIn={openSignIn}
              onDismiss={dismissSignInBanner}
            />
            <HistoryStrip
              settings={settings}
              updateSettings={updateSettings}
              history={history.history}
              loading={!history.historyLoaded}
              cards={cards}
              search={search}
              onSearch={setSearch}
              highlight={highlight}
              onHighlight={setHighlight}
              actionLabel={actionLabel}
              canClear={canClear}
              operations={operations}
              refreshClipboard={refreshClipboardNow}
            />
            <InputSection
              settings={settings}
              input={input}
              readInput={readInput}
              attachArea={attachArea}
              sensitive={sensitive}
              imagePreviewShown={imagePreviewShown}
              textSectionExpanded={image.textSectionExpanded}
              setTextSectionExpanded={image.setTextSectionExpanded}
              elevatedApp={elevatedApp}
              acknowledgeElevatedApp={acknowledgeElevatedApp}
              lastClipboardRef={history.lastClipboardRef}
              setStatus={setStatus}
            />
            <ActionArea
              settings={settings}
              updateSettings={updateSettings}
              textActions={textActions}
              imageActions={imageActions}
              textActionsDisabled={!textActionsAllowed}
              needsSetup={needsSetup}
              providerPending={providerPending}
              showSetupBanner={!sensitive && needsSetup}
              providerChosen={chosen}
              openAiSettings={navigation.openAiSettings}
              notice={notice}
              imageThumbnail={image.imageThumbnail}
              showTextGrid={!imagePreviewShown || image.textSectionExpanded}
              voiceSupported={supportsVoice(settings.provider, managedDeployment)}
              managedAvailable={managedDeployment !== false}
              runAction={runAction}
              openCaptureOverlay={openCapture}
              openVoicePill={openVoicePill}
              clearImageSection={image.clearImageSection}
            />
            <ResultPanel
              result={result}
              working={working}
              actionLabel={actionById[selectedAction]?.label}
              failed={runner.resultFailed}
              needsSignIn={runner.needsSignIn}
              onSignIn={openSignIn}
              onRegenerate={regenerate}
              onCopy={copyResultNow}
              onCopyAndPaste={copyAndPasteNow}
            />
            {settings.showRecentActivity && <ActivityStrip events={history.recentEvents} onClear={history.clearRecentEvents} />}
          </div>
        </section>
      ) : (
        <Suspense fallback={null}>
          <SettingsView
            settingsTab={settingsTab}
            onSelectTab={selectTab}
            onClose={showPanel}
            onSave={navigation.saveSettings}
            railCollapsed={settings.settingsRailCollapsed}
            onToggleRail={() => updateSettings({ settingsRailCollapsed: !settings.settingsRailCollapsed })}
            updateBanner={updateBanner}
            panelProps={{
              settings,
              updateSettings,
              typeSettings,
              settleTypedSettings,
              chooseLanguage,
              confirm,
              controller,
              ai,
              actions: actionsController,
              configuredActions: actions,
              aiUsage: runner.aiUsage,
              setThemeSetting,
              setColorTheme,
              account,
              signInOffered,
              onSignIn: openSignIn,
              onSignOut: () => void signOut(),
              checkNow: updater.checkNow,
              updatesSupported: updater.updatesSupported,
              checkingUpdate: updater.state.phase === "checking",
              replayWelcomeTour,
            }}
          />
        </Suspense>
      )}
      <StatusFooter ref={footer} status={status} result={result} />
      {working && (
        <div className="workingOverlay" role="status" aria-live="polite" aria-label={t("status.workingAriaLabel")}>
          <div className="workingSpinner" />
          <div>{t("status.workingLabel")}</div>
          <div className="workingProvider">{providerModelLabel(settings)}</div>
          <button type="button" className="workingCancel" onClick={runner.cancelRun}>
            {t("status.cancelRun")}
          </button>
        </div>
      )}
      {confirmModal}
      <SignInModal open={signInOpen} onClose={() => setSignInOpen(false)} onSignedIn={signedIn} />
      {/* its step count depends on whether sign-in is offered */}
      {tourOpen && managedDeployment !== undefined && (
        <WelcomeTour
          onClose={() => setTourOpen(false)}
          shortcuts={{ panel: settings.globalShortcut, inline: settings.inlineShortcut }}
          onSignIn={signInOffered ? openSignIn : undefined}
          signedIn={account !== undefined}
          onChooseProvider={chosen ? undefined : navigation.openAiSettings}
        />
      )}
    </div>
  );
}
