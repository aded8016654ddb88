import type { TFunction } from "i18next";
import { formatCount } from "./dailyCap";
import { largeInputChars } from "./limits";
import type { Confirm } from "./useConfirmDialog";

/**
 * Asks before a text over the limit goes to the provider: the answer, true when it may be sent. A text
 * within the limit gets its true at once, so a run starts in the same turn as the press.
 */
export function askBeforeLargeInput(input: string, confirm: Confirm, t: TFunction): true | Promise<boolean> {
  if (input.length <= largeInputChars) return true;
  return confirm({
    message: t("panel.largeInputConfirm", { length: formatCount(input.length), limit: formatCount(largeInputChars) }),
    confirmLabel: t("panel.largeInputSend"),
  });
}
