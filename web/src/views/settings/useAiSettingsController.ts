import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { inDesktopShell, invoke } from "../../bridge";
import type { AppSettings } from "../../settings/types";
import type { AiUsage } from "../../shared/dailyCap";
import { plainErrorText } from "../../shared/transportError";
import {
  initialOpenAiModels,
  ollamaMockModels,
  readOllamaModelCache,
  writeOllamaModelCache,
  writeOpenAiModelCache,
} from "./aiModels";
import type { ConfirmFn } from "./types";

export interface AiSettingsControllerInputs {
  settings: AppSettings;
  setStatus: (text: string) => void;
  confirm: ConfirmFn;
  setAiUsage: (usage: AiUsage) => void;
  refreshAiUsage: () => Promise<unknown>;
}

const zeroUsage: AiUsage = { requests: 0, inputTokens: 0, outputTokens: 0 };

/**
 * The main window's provider state: stored-key flag, model lists and the connection test.
 * Mounted with the main window, so the lists refresh while the settings view is closed.
 */
export function useAiSettingsController(inputs: AiSettingsControllerInputs) {
  const { t } = useTranslation();
  const latest = useRef(inputs);
  latest.current = inputs;
  const provider = inputs.settings.provider;

  const [hasApiKey, setHasApiKey] = useState(false);
  // Until the credential store first answers, "no key" would be a guess: the panel shows no banner for it.
  const [apiKeyKnown, setApiKeyKnown] = useState(false);
  const hasApiKeyRef = useRef(false);
  const [availableModels, setAvailableModels] = useState<string[]>(() => initialOpenAiModels(Date.now()));
  const [modelFetchStatus, setModelFetchStatus] = useState("");
  const [ollamaModels, setOllamaModels] = useState<string[]>(readOllamaModelCache);
  const [ollamaModelStatus, setOllamaModelStatus] = useState("");
  const [aiConnectionStatus, setAiConnectionStatus] = useState("");
  const [apiKeyStatus, setApiKeyStatus] = useState("");

  const genericError = useCallback((error: unknown) => t("status.genericError", { detail: plainErrorText(error, t) }), [t]);

  const storeHasApiKey = useCallback((value: boolean) => {
    hasApiKeyRef.current = value;
    setHasApiKey(value);
    setApiKeyKnown(true);
  }, []);

  const refreshHasApiKey = useCallback(async () => {
    if (!inDesktopShell) {
      storeHasApiKey(false);
      return;
    }
    const provider = latest.current.settings.provider;
    let stored = false;
    try {
      stored = Boolean(await invoke<boolean>("has_api_key", { provider }));
    } catch {
      stored = false;
    }
    // an answer about a provider no longer chosen says nothing about the current one
    if (latest.current.settings.provider === provider) storeHasApiKey(stored);
  }, [storeHasApiKey]);

  const refreshOpenAiModels = useCallback(async () => {
    if (!inDesktopShell) {
      setModelFetchStatus(t("status.modelRefreshInApp"));
      return;
    }
    if (!hasApiKeyRef.current) {
      setModelFetchStatus(t("status.addOpenAiKeyFirst"));
      return;
    }
    setModelFetchStatus(t("status.refreshingModels"));
    try {
      const models = (await invoke<string[]>("list_openai_models")) ?? [];
      if (models.length === 0) {
        setModelFetchStatus(t("status.noModelsReturned"));
        return;
      }
      setAvailableModels(models);
      writeOpenAiModelCache(models, Date.now());
      setModelFetchStatus(t("status.modelsLoaded", { count: models.length }));
    } catch (error) {
      setModelFetchStatus(plainErrorText(error, t));
    }
  }, [t]);

  const refreshOllamaModels = useCallback(async () => {
    if (!inDesktopShell) {
      const models = [...ollamaMockModels];
      setOllamaModels(models);
      writeOllamaModelCache(models);
      setOllamaModelStatus(t("settings.ai.ollamaLoadedMock", { count: models.length }));
      return;
    }
    setOllamaModelStatus(t("settings.ai.ollamaLoading"));
    try {
      const models = (await invoke<string[]>("list_ollama_models", { baseUrl: latest.current.settings.ollamaBaseUrl })) ?? [];
      setOllamaModels(models);
      writeOllamaModelCache(models);
      setOllamaModelStatus(
        models.length === 0 ? t("settings.ai.ollamaNoModels") : t("settings.ai.ollamaLoaded", { count: models.length }),
      );
    } catch (error) {
      // the cache keeps the last good list for the next start
      setOllamaModels([]);
      setOllamaModelStatus(plainErrorText(error, t));
    }
  }, [t]);

  /** Answers false when the store refused the key: that is shown beside the field, which then keeps its text. */
  const saveApiKey = useCallback(
    async (key: string): Promise<boolean> => {
      const { setStatus, settings } = latest.current;
      if (!inDesktopShell) {
        setStatus(t("status.apiKeyStorageInApp"));
        return true;
      }
      setApiKeyStatus("");
      try {
        await invoke("set_api_key", { provider: settings.provider, key });
      } catch (error) {
        if (latest.current.settings.provider === settings.provider)
          setApiKeyStatus(t("status.apiKeyNotSaved", { detail: plainErrorText(error, t) }));
        setStatus(genericError(error));
        return false;
      }
      await refreshHasApiKey();
      setStatus(t("status.apiKeySaved"));
      return true;
    },
    [genericError, refreshHasApiKey, t],
  );

  const removeApiKey = useCallback(async () => {
    if (!inDesktopShell) return;
    const { confirm, setStatus, settings } = latest.current;
    if (!(await confirm({ message: t("status.confirmRemoveApiKey"), danger: true }))) return;
    try {
      await invoke("delete_api_key", { provider: settings.provider });
      await refreshHasApiKey();
      setStatus(t("status.apiKeyRemoved"));
    } catch (error) {
      setStatus(genericError(error));
    }
  }, [genericError, refreshHasApiKey, t]);

  const resetAiUsageToday = useCallback(async () => {
    const { confirm, setStatus, setAiUsage, refreshAiUsage } = latest.current;
    if (!inDesktopShell) {
      setAiUsage(zeroUsage);
      setStatus(t("status.aiUsageReset"));
      return;
    }
    if (!(await confirm({ message: t("status.confirmResetAiUsage"), danger: true }))) return;
    try {
      await invoke("reset_ai_usage_today");
      await refreshAiUsage();
      setStatus(t("status.aiUsageReset"));
    } catch (error) {
      setStatus(genericError(error));
    }
  }, [genericError, t]);

  const testAiConnection = useCallback(async () => {
    const { settings, setStatus } = latest.current;
    const keyAtStart = hasApiKeyRef.current;
    setAiConnectionStatus(t("status.testingConnection"));
    try {
      let text: string;
      if (inDesktopShell) text = String(await invoke<string>("test_ai_connection", { settings }));
      else text = settings.provider === "mock" ? t("status.mockProviderOk") : t("status.connectionTestInApp");
      // a result about a provider no longer chosen would read as the current one's
      if (latest.current.settings.provider !== settings.provider) return;
      setAiConnectionStatus(text);
      setStatus(text);
      if (!inDesktopShell) return;
      if (settings.provider === "openai" && keyAtStart) await refreshOpenAiModels();
      else if (settings.provider === "ollama") await refreshOllamaModels();
    } catch (error) {
      if (latest.current.settings.provider !== settings.provider) return;
      setAiConnectionStatus(plainErrorText(error, t));
      setStatus(genericError(error));
    }
  }, [genericError, refreshOllamaModels, refreshOpenAiModels, t]);

  // on mount and on each provider change only, not when a new language renews the callbacks
  const refreshers = useRef({ refreshHasApiKey, refreshOllamaModels });
  refreshers.current = { refreshHasApiKey, refreshOllamaModels };
  useEffect(() => {
    // the lines under the provider describe the one now chosen
    setAiConnectionStatus("");
    setModelFetchStatus("");
    setApiKeyStatus("");
    void refreshers.current.refreshHasApiKey();
    if (provider === "ollama") void refreshers.current.refreshOllamaModels();
  }, [provider]);

  return {
    hasApiKey,
    apiKeyKnown,
    availableModels,
    modelFetchStatus,
    ollamaModels,
    ollamaModelStatus,
    aiConnectionStatus,
    apiKeyStatus,
    refreshHasApiKey,
    saveApiKey,
    removeApiKey,
    resetAiUsageToday,
    testAiConnection,
    refreshOpenAiModels,
    refreshOllamaModels,
  };
}

export type AiSettingsController = ReturnType<typeof useAiSettingsController>;
