import { inDesktopShell, invoke } from "../bridge";

let requestCount = 0;

/** A name for one action run, by which the back end can end its provider request. */
export function newRequestId(): string {
  requestCount += 1;
  return `run-${Date.now().toString(36)}-${requestCount}`;
}

/** Asks the back end to end the provider request of that run; whatever it answers later is the caller's to drop. */
export function cancelRunRequest(requestId: string): void {
  if (inDesktopShell) invoke("cancel_ai_action", { requestId }).catch(() => {});
}
