import { useCallback, useEffect, useState } from "react";
import { inDesktopShell, invoke } from "../../bridge";
import type { ManagedAccount } from "../settings/types";

/** The main window's signed-in managed account: read at start, after runs, cleared on sign-out. */
export function useManagedAccount() {
  const [account, setAccount] = useState<ManagedAccount | undefined>(undefined);

  const refreshAccount = useCallback(async () => {
    if (!inDesktopShell) return;
    try {
      if (!(await invoke<boolean>("has_managed_session"))) {
        setAccount(undefined);
        return;
      }
      setAccount(await invoke<ManagedAccount>("managed_account_status"));
    } catch {
      // no answer: the account stays as it was
    }
  }, []);

  const signOut = useCallback(async () => {
    if (inDesktopShell) await invoke("managed_sign_out").catch(() => {});
    setAccount(undefined);
  }, []);

  useEffect(() => {
    void refreshAccount();
  }, [refreshAccount]);

  return { account, setAccount, refreshAccount, signOut };
}
