/** A request to the main window's confirm dialog; resolves true when the user confirms. */
export interface ConfirmRequest {
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export type ConfirmFn = (request: ConfirmRequest) => Promise<boolean>;

/** The managed service's account as the back end answers it; only `email` is shown. */
export interface ManagedAccount {
  email?: string | null;
  [field: string]: unknown;
}
