import { inDesktopShell, invoke } from "../bridge";

const warmInterval = 90_000;
let lastWarmAt: number | undefined;

/** Wakes the managed AI endpoint at most once per 90 s per window. */
export function warmManagedIfDue(provider: string, now: number = Date.now()): void {
  if (!inDesktopShell || provider !== "managed") return;
  if (lastWarmAt !== undefined && now - lastWarmAt < warmInterval) return;
  lastWarmAt = now;
  invoke("warm_managed_ai").catch(() => {});
}
