import type { TFunction } from "i18next";
import { errorText } from "../bridge";

// How the back end answers every managed call when this build has no usable managed deployment.
const managedNotConfigured = "Tavimore Managed AI isn't configured";

/** A failed run's text; when the managed service is missing from this build, followed by where to pick another provider. */
export function runErrorText(error: unknown, t: TFunction): string {
  const message = errorText(error);
  return message.includes(managedNotConfigured) ? `${message}\n${t("status.chooseAnotherProvider")}` : message;
}
