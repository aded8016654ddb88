import type { TFunction } from "i18next";
import { plainErrorText } from "./transportError";

// How the back end answers every managed call when this build has no usable managed deployment.
const managedNotConfigured = "Tavimore Managed AI isn't configured";

/**
 * A failed run's text: a transport failure as one plain sentence; when the managed service is missing from
 * this build, followed by where to pick another provider.
 */
export function runErrorText(error: unknown, t: TFunction): string {
  const message = plainErrorText(error, t);
  return message.includes(managedNotConfigured) ? `${message}\n${t("status.chooseAnotherProvider")}` : message;
}
