import { useCallback, useState } from "react";
import { useBridgeEvent } from "../../controllers/useHistoryController";
import { readStorage, storageKeys, writeStorage } from "../../settings/storage";

/** The elevated-application banner: shown on "uac-likely-elevated" until the user acknowledges it. */
export function useElevatedAppWarning() {
  const [elevatedApp, setElevatedApp] = useState<string | undefined>(undefined);

  useBridgeEvent<unknown>("uac-likely-elevated", (payload) => {
    if (readStorage(storageKeys.hasSeenUacWarning) === "true") return;
    setElevatedApp(typeof payload === "string" && payload !== "" ? payload : "an app");
  });

  const acknowledgeElevatedApp = useCallback(() => {
    writeStorage(storageKeys.hasSeenUacWarning, "true");
    setElevatedApp(undefined);
  }, []);

  return { elevatedApp, acknowledgeElevatedApp };
}
