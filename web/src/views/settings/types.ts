export type { Confirm as ConfirmFn, ConfirmRequest } from "../../shared/useConfirmDialog";

/** The managed service's account as the back end answers it; only `email` is shown. */
export interface ManagedAccount {
  email?: string | null;
  [field: string]: unknown;
}
