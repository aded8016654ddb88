import { useEffect, useState } from "react";
import { inDesktopShell, invoke } from "../bridge";

/**
 * Whether this build has a managed service at all, asked once when the window starts:
 * undefined until the back end answers. A failed question keeps the sign-in on offer.
 */
export function useManagedDeployment(): boolean | undefined {
  const [deployed, setDeployed] = useState<boolean | undefined>(inDesktopShell ? undefined : true);
  useEffect(() => {
    if (!inDesktopShell) return;
    invoke<boolean>("has_managed_deployment").then(
      (answer) => setDeployed(answer !== false),
      () => setDeployed(true),
    );
  }, []);
  return deployed;
}
