import { useCallback, type CSSProperties, type MutableRefObject } from "react";
import { useTranslation } from "react-i18next";
import { inDesktopShell } from "../../bridge";
import type { AppSettings } from "../../settings/types";
import { formatCount, type AiUsage } from "../../shared/dailyCap";
import { providerDisplayName, providerList } from "../../shared/providers";
import { ApiKeyField } from "./ApiKeyField";
import { TypedInput } from "./TypedInput";
import { autoModelLabel, modelChoices, tokenCapFromInput } from "./aiModels";
import { SettingsHeader, SettingsSection, StatTile } from "./blocks";
import { SparkleIcon } from "./icons";
import type { AiSettingsController } from "./useAiSettingsController";
import type { ManagedPaneStatus } from "./useManagedPaneStatus";

export interface AiPaneProps {
  settings: AppSettings;
  updateSettings: (patch: Partial<AppSettings>) => void;
  typeSettings: (patch: Partial<AppSettings>) => void;
  settleTypedSettings: () => void;
  ai: AiSettingsController;
  aiUsage: AiUsage;
  managed: ManagedPaneStatus;
  /** False when this build has no managed service: its card says so and no sign-in is offered. */
  managedAvailable: boolean;
  /** The text typed into the key field, kept while the view is open. */
  apiKeyDraft: MutableRefObject<string>;
  onOpenSignIn: () => void;
  onSignOut: () => void;
}

const keyProviders: readonly string[] = ["openai", "anthropic"];
// a card's subtitle goes under its title
const blockStyle: CSSProperties = { display: "block" };

function ActiveAiStrip({ provider, signedIn, managedAvailable }: { provider: string; signedIn: boolean; managedAvailable: boolean }) {
  const { t } = useTranslation();
  const inactive = provider === "managed" && !signedIn;
  let engine: string;
  if (inactive) engine = t(managedAvailable ? "settings.ai.activeStrip.noneSignIn" : "settings.ai.activeStrip.noneChoose");
  else if (provider === "managed") engine = "Tavimore AI";
  else if (["openai", "anthropic", "ollama"].includes(provider))
    engine = `${providerDisplayName(provider)} · ${t("settings.ai.activeStrip.byoKeySuffix")}`;
  else engine = provider;
  return (
    <div className="activeAiStrip" data-section="active" data-inactive={inactive ? "true" : undefined}>
      <SparkleIcon size={18} aria-hidden="true" />
      <span>{inactive ? t("settings.ai.activeStrip.noneLabel") : t("settings.ai.activeStrip.label")}</span>{" "}
      <strong>{engine}</strong>
    </div>
  );
}

export function AiPane(props: AiPaneProps) {
  const { t } = useTranslation();
  const { settings, updateSettings, typeSettings, settleTypedSettings, ai, aiUsage, managed, managedAvailable, apiKeyDraft } = props;
  const provider = settings.provider;
  const signedIn = managed.signedIn;
  // A build without the managed service cannot run it: its card is never the chosen one.
  const managedChosen = provider === "managed" && managedAvailable;
  const lists = { availableModels: ai.availableModels, ollamaModels: ai.ollamaModels };
  const cards = providerList.filter((p) => p.id !== "managed" && !(inDesktopShell && p.id === "mock"));
  const showProviderSettings = provider !== "mock" && provider !== "managed";

  // An edit above the largest cap is refused.
  const onCapEdit = (text: string) => {
    const cap = tokenCapFromInput(text);
    if (cap === undefined) return false;
    typeSettings({ dailyTokenCap: cap });
    return true;
  };
  const onUrlEdit = (text: string) => {
    typeSettings({ ollamaBaseUrl: text });
    return true;
  };
  const leaveUrl = () => {
    settleTypedSettings();
    void ai.refreshOllamaModels();
  };

  const { removeApiKey: remove } = ai;
  const removeApiKey = useCallback(() => void remove(), [remove]);

  return (
    <>
      <SettingsHeader title={t("settings.titles.ai")} />
      <ActiveAiStrip provider={provider} signedIn={signedIn} managedAvailable={managedAvailable} />

      {managedAvailable && (
        <SettingsSection label={t("settings.ai.sections.account")} data-section="account">
          {signedIn ? (
            <p>
              {t("settings.ai.managed.signedInAs", { email: managed.managedStatus?.email || "you" })}
              {" · "}
              <button type="button" className="linkButton" onClick={props.onSignOut}>
                {t("settings.ai.managed.signOut")}
              </button>
            </p>
          ) : (
            <button type="button" className="primary" onClick={props.onOpenSignIn}>
              {t("settings.ai.managed.signIn")}
            </button>
          )}
          {managed.managedStatusLoading && !managed.managedStatus && <p>{t("settings.ai.managed.loadingStatus")}</p>}
        </SettingsSection>
      )}

      <SettingsSection label={t("settings.ai.sections.selectProvider")} data-section="providers">
        <button
          type="button"
          className={managedChosen ? "providerCard selected" : "providerCard"}
          aria-pressed={managedChosen}
          aria-disabled={!managedAvailable || undefined}
          onClick={() => {
            if (managedAvailable) updateSettings({ provider: "managed", model: "auto" });
          }}
        >
          <strong>
            Tavimore Managed AI
            {managedChosen && signedIn && ` · ${t("settings.ai.managed.activeBadge")}`}
          </strong>
          {!managedAvailable ? (
            <span style={blockStyle}>{t("settings.ai.managed.unavailable")}</span>
          ) : (
            !signedIn && <span style={blockStyle}>{t("settings.ai.providerHint.managed")}</span>
          )}
        </button>
        <div className="providerGrid">
          {cards.map((card) => (
            <button
              key={card.id}
              type="button"
              className={provider === card.id ? "providerCard selected" : "providerCard"}
              aria-pressed={provider === card.id}
              aria-disabled={!card.enabled || undefined}
              onClick={() => {
                if (card.enabled) updateSettings({ provider: card.id, model: "auto" });
              }}
            >
              <strong>{card.label}</strong>
              <span style={blockStyle}>
                {card.enabled ? t(`settings.ai.providerHint.${card.id}`) : t("settings.ai.providerComingSoon")}
              </span>
            </button>
          ))}
        </div>
      </SettingsSection>

      {showProviderSettings && (
        <div data-section="provider">
          <SettingsSection label={t("settings.ai.sections.provider")}>
            <div className="field">
              <label htmlFor="dailyTokenCap">{t("settings.ai.dailyTokenCap")}</label>
              <TypedInput
                id="dailyTokenCap"
                className="control"
                type="text"
                inputMode="numeric"
                value={formatCount(settings.dailyTokenCap)}
                onEdit={onCapEdit}
                onBlur={settleTypedSettings}
              />
            </div>
            <p>{settings.dailyTokenCap > 0 ? t("settings.ai.tokenCapHint") : t("settings.ai.tokenCapNone")}</p>
            {provider === "ollama" && (
              <div className="field">
                <label htmlFor="ollamaBaseUrl">{t("settings.ai.serverUrl")}</label>
                <TypedInput
                  id="ollamaBaseUrl"
                  className="control"
                  type="text"
                  placeholder="http://localhost:11434"
                  autoComplete="off"
                  spellCheck={false}
                  value={settings.ollamaBaseUrl}
                  onEdit={onUrlEdit}
                  onBlur={leaveUrl}
                />
              </div>
            )}
            <div className="field">
              <label htmlFor="aiModel">{t("settings.ai.model")}</label>
              <select
                id="aiModel"
                className="control"
                value={settings.model}
                onChange={(event) => updateSettings({ model: event.target.value })}
              >
                <option value="auto">{autoModelLabel(provider, lists)}</option>
                {modelChoices(provider, lists).map((model) => (
                  <option key={model} value={model}>
                    {model}
                  </option>
                ))}
              </select>
            </div>
          </SettingsSection>
          {(provider === "openai" || provider === "ollama") && (
            <div className="field">
              <button
                type="button"
                onClick={() => void (provider === "openai" ? ai.refreshOpenAiModels() : ai.refreshOllamaModels())}
              >
                {t("settings.ai.refreshModels")}
              </button>
              <span role="status">{provider === "openai" ? ai.modelFetchStatus : ai.ollamaModelStatus}</span>
            </div>
          )}
          <p>{t("settings.ai.imageModelNote")}</p>
          {keyProviders.includes(provider) && (
            <ApiKeyField
              draft={apiKeyDraft}
              hasApiKey={ai.hasApiKey}
              status={ai.apiKeyStatus}
              saveApiKey={ai.saveApiKey}
              removeApiKey={removeApiKey}
            />
          )}
          <div className="field">
            <button
              type="button"
              className="primary"
              disabled={provider !== "ollama" && !ai.hasApiKey}
              onClick={() => void ai.testAiConnection()}
            >
              {t("settings.ai.testConnection")}
            </button>
            <span role="status">{ai.aiConnectionStatus}</span>
          </div>
        </div>
      )}

      <SettingsSection
        label={t("settings.ai.usageTitle")}
        data-section="usage"
        action={
          <button type="button" data-tip={t("settings.ai.resetStats")} onClick={() => void ai.resetAiUsageToday()}>
            {t("settings.ai.resetShort")}
          </button>
        }
      >
        <div className="statsGrid">
          <StatTile value={formatCount(aiUsage.requests)} label={t("settings.ai.metricRequests")} />
          <StatTile value={formatCount(aiUsage.inputTokens)} label={t("settings.ai.metricInput")} />
          <StatTile value={formatCount(aiUsage.outputTokens)} label={t("settings.ai.metricOutput")} />
          <StatTile value={formatCount(aiUsage.inputTokens + aiUsage.outputTokens)} label={t("settings.ai.metricTotal")} />
        </div>
      </SettingsSection>
    </>
  );
}
