import { readStorage, storageKeys, writeStorage } from "../../settings/storage";

/** Anything but "1", and any storage failure, reads as not dismissed. */
export function signInBannerDismissed(): boolean {
  return readStorage(storageKeys.signInBannerDismissed) === "1";
}

export function storeSignInBannerDismissed(): void {
  writeStorage(storageKeys.signInBannerDismissed, "1");
}
