// Places in the main window for pieces built with the settings views (sign-in, account,
// language, updates). Each slot takes the inputs the main window owes that piece and shows
// nothing until the piece is wired in.
import type { ReactNode } from "react";
import type { ManagedAccount } from "../settings/types";

export interface SignInModalSlotProps {
  open: boolean;
  onClose: () => void;
  onSignedIn: (account: ManagedAccount) => void;
}

export function SignInModalSlot(_props: SignInModalSlotProps): ReactNode {
  return null;
}

export interface AccountControlSlotProps {
  status: ManagedAccount | undefined;
  onSignIn: () => void;
  onSignOut: () => void;
}

export function AccountControlSlot(_props: AccountControlSlotProps): ReactNode {
  return null;
}

export interface LanguageSelectorSlotProps {
  value: string;
  onChange: (code: string) => void;
}

export function LanguageSelectorSlot(_props: LanguageSelectorSlotProps): ReactNode {
  return null;
}

export interface SignInBannerSlotProps {
  visible: boolean;
  onSignIn: () => void;
  onDismiss: () => void;
}

export function SignInBannerSlot(_props: SignInBannerSlotProps): ReactNode {
  return null;
}

export function UpdateBannerSlot(): ReactNode {
  return null;
}
