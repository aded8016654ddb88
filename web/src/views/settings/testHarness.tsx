import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { configuredActions } from "../../catalogues/actions";
import { useSettingsController } from "../../controllers/useSettingsController";
import type { AppSettings } from "../../settings/types";
import { useSettingsStore } from "../../settings/useSettingsStore";
import type { AiUsage } from "../../shared/dailyCap";
import { SettingsView, type SettingsPanelProps } from "./SettingsView";
import { initialSettingsTab, storeLastSettingsTab, type SettingsTab } from "./tabs";
import type { ConfirmFn, ManagedAccount } from "./types";
import { useActionsController } from "./useActionsController";
import { useAiSettingsController } from "./useAiSettingsController";

export interface HarnessProbe {
  status: string;
  settings: AppSettings;
  closed: number;
  saved: number;
}

interface Props {
  confirm?: ConfirmFn;
  account?: ManagedAccount;
  probe: HarnessProbe;
  overrides?: Partial<SettingsPanelProps>;
  usage?: AiUsage;
}

/** The settings view over the real store and controllers, as the main window mounts it. */
export function SettingsHarness({ confirm = async () => true, account, probe, overrides, usage }: Props) {
  const { t } = useTranslation();
  const { settings, setSettings, updateSettings, typeSettings, settleTypedSettings, isFirstRun } = useSettingsStore();
  const [status, setStatus] = useState("Ready");
  const [tab, setTab] = useState<SettingsTab>(initialSettingsTab);
  const [aiUsage, setAiUsage] = useState<AiUsage>(usage ?? { requests: 0, inputTokens: 0, outputTokens: 0 });
  probe.status = status;
  probe.settings = settings;
  const actionsList = useMemo(() => configuredActions(settings.actions, t), [settings.actions, t]);
  const controller = useSettingsController({ settings, setSettings, updateSettings, setStatus, isFirstRun });
  const ai = useAiSettingsController({ settings, setStatus, confirm, setAiUsage, refreshAiUsage: async () => undefined });
  const actions = useActionsController({ settings, setSettings, setStatus, configuredActions: actionsList });
  return (
    <>
      <div data-testid="footer">{status}</div>
      <SettingsView
        settingsTab={tab}
        onSelectTab={(next) => {
          setTab(next);
          storeLastSettingsTab(next);
        }}
        onClose={() => probe.closed++}
        onSave={() => probe.saved++}
        railCollapsed={settings.settingsRailCollapsed}
        onToggleRail={() => updateSettings({ settingsRailCollapsed: !settings.settingsRailCollapsed })}
        updateBanner={<div data-testid="update-banner" />}
        panelProps={{
          settings,
          updateSettings,
          typeSettings,
          settleTypedSettings,
          chooseLanguage: (code) => updateSettings({ language: code }),
          confirm,
          controller,
          ai,
          actions,
          configuredActions: actionsList,
          aiUsage,
          setThemeSetting: (mode) => updateSettings({ theme: mode }),
          setColorTheme: (id) => updateSettings({ colorTheme: id }),
          account,
          signInOffered: true,
          onSignIn: () => setStatus("sign-in opened"),
          onSignOut: () => setStatus("signed out"),
          checkNow: () => setStatus("checked"),
          updatesSupported: false,
          checkingUpdate: false,
          replayWelcomeTour: () => setStatus("tour"),
          ...overrides,
        }}
      />
    </>
  );
}

export function newProbe(): HarnessProbe {
  return { status: "", settings: {} as AppSettings, closed: 0, saved: 0 };
}
