import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { currentWindow, inDesktopShell, invoke } from "../../bridge";
import type { ManagedAccount } from "./types";

/**
 * The AI pane's own view of the managed account. It lives with the settings view and
 * follows the main window's account, but a failed fetch here never signs the window out.
 */
export function useManagedPaneStatus(provider: string, windowAccount: ManagedAccount | undefined) {
  const { t } = useTranslation();
  const [managedStatus, setManagedStatus] = useState<ManagedAccount | undefined>(undefined);
  const [managedStage, setManagedStage] = useState<"email" | "in">("email");
  const [managedStatusLoading, setManagedStatusLoading] = useState(false);
  const placeholderEmail = useRef(t("signIn.emailPlaceholder"));

  const refreshManagedStatus = useCallback(async () => {
    if (!inDesktopShell) {
      setManagedStatus({ email: placeholderEmail.current });
      setManagedStage("in");
      return;
    }
    setManagedStatusLoading(true);
    try {
      if (await invoke<boolean>("has_managed_session")) {
        try {
          setManagedStatus(await invoke<ManagedAccount>("managed_account_status"));
          setManagedStage("in");
        } catch {
          setManagedStage("email");
        }
      }
    } catch {
      // no answer about the session: the pane stays as it is
    } finally {
      setManagedStatusLoading(false);
    }
  }, []);

  useEffect(() => {
    if (provider === "managed") void refreshManagedStatus();
  }, [provider, refreshManagedStatus]);

  useEffect(() => {
    if (!inDesktopShell || managedStage !== "in") return undefined;
    const refresh = () => void refreshManagedStatus();
    const offFocus = currentWindow.onFocusChanged((focused) => {
      if (focused) refresh();
    });
    document.addEventListener("visibilitychange", refresh);
    return () => {
      offFocus();
      document.removeEventListener("visibilitychange", refresh);
    };
  }, [managedStage, refreshManagedStatus]);

  // Only changes of the window's account count; its absence at mount says nothing.
  const previousAccount = useRef<ManagedAccount | undefined>(undefined);
  useEffect(() => {
    const before = previousAccount.current;
    previousAccount.current = windowAccount;
    if (windowAccount && windowAccount !== before) {
      setManagedStatus(windowAccount);
      setManagedStage("in");
    } else if (!windowAccount && before) {
      setManagedStatus(undefined);
      setManagedStage("email");
    }
  }, [windowAccount]);

  return {
    managedStatus,
    managedStage,
    managedStatusLoading,
    signedIn: managedStage === "in" && managedStatus !== undefined,
    refreshManagedStatus,
  };
}

export type ManagedPaneStatus = ReturnType<typeof useManagedPaneStatus>;
