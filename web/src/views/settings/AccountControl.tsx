import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { UserIcon } from "./icons";
import type { ManagedAccount } from "./types";
import { useDismissableMenu } from "./useDismissableMenu";

export interface AccountControlProps {
  status: ManagedAccount | undefined;
  onSignIn: () => void;
  onSignOut: () => void;
}

/** The top bar's sign-in button, or the signed-in account with its menu. */
export function AccountControl({ status, onSignIn, onSignOut }: AccountControlProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismissableMenu(open, root, close);

  if (!status) {
    return (
      <button type="button" className="primary" data-tour-anchor="account-control" onClick={onSignIn}>
        {t("signIn.cta")}
      </button>
    );
  }
  return (
    <div className="accountControl" ref={root} data-tour-anchor="account-control" style={{ position: "relative" }}>
      <button
        type="button"
        className={open ? "iconButton active" : "iconButton"}
        aria-label={t("account.menu")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <UserIcon size={18} />
      </button>
      {open && (
        <div className="menu accountMenu" role="menu" style={{ position: "absolute", right: 0, top: "calc(100% + 4px)" }}>
          <div dir="auto" role="presentation">
            {status.email}
          </div>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onSignOut();
            }}
          >
            {t("account.signOut")}
          </button>
        </div>
      )}
    </div>
  );
}
