import { useCallback, useLayoutEffect, useRef, useState, type ReactElement } from "react";
import { useTranslation } from "react-i18next";
import { useModal } from "./useModal";

export interface ConfirmRequest {
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export type Confirm = (request: ConfirmRequest) => Promise<boolean>;

interface Pending extends ConfirmRequest {
  answer: (confirmed: boolean) => void;
}

/**
 * A window's one confirm dialog. `confirm` resolves true on Confirm or Enter and false on Cancel,
 * Escape, a click beside the dialog or `dismiss` (the window put away under it).
 */
export function useConfirmDialog(): { confirm: Confirm; dismiss: () => void; confirmModal: ReactElement | null } {
  const { t } = useTranslation();
  const [pending, setPending] = useState<Pending | null>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);

  const confirm = useCallback<Confirm>(
    (request) =>
      new Promise<boolean>((resolve) => {
        setPending((previous) => {
          // a newer request replaces one still open, which then counts as cancelled
          previous?.answer(false);
          return { ...request, answer: resolve };
        });
      }),
    [],
  );

  const settle = useCallback(
    (confirmed: boolean) => {
      if (!pending) return;
      setPending(null);
      pending.answer(confirmed);
    },
    [pending],
  );

  const dismiss = useCallback(
    () =>
      setPending((previous) => {
        previous?.answer(false);
        return null;
      }),
    [],
  );

  const modal = useModal({ open: pending !== null, onEscape: () => settle(false), initialFocus: confirmButton });

  // before the dialog's first paint: an Enter pressed as it appears confirms it, never the control that asked
  useLayoutEffect(() => {
    if (!pending) return undefined;
    // capture phase on the window: ahead of every other key handler of the page, so Enter confirms
    // wherever the focus is inside the dialog
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter") return;
      event.preventDefault();
      event.stopImmediatePropagation();
      settle(true);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [pending, settle]);

  const title = t("common.confirmTitle");
  const confirmModal = pending ? (
    <div className="confirmModalOverlay" role="presentation" onClick={() => settle(false)}>
      <div
        ref={modal.ref}
        className="confirmModal"
        {...modal.dialogProps}
        aria-describedby={`${modal.titleId}-message`}
        onClick={(event) => event.stopPropagation()}>
        <div className="confirmModalHeader" id={modal.titleId}>
          {title}
        </div>
        <p className="confirmModalMessage" id={`${modal.titleId}-message`}>{pending.message}</p>
        <div className="confirmModalActions">
          <button type="button" className="confirmModalCancel" onClick={() => settle(false)}>
            {pending.cancelLabel ?? t("common.cancel")}
          </button>
          <button
            type="button"
            ref={confirmButton}
            className={pending.danger ? "confirmModalConfirm danger" : "confirmModalConfirm"}
            onClick={() => settle(true)}
          >
            {pending.confirmLabel ?? t("common.ok")}
          </button>
        </div>
      </div>
    </div>
  ) : null;

  return { confirm, dismiss, confirmModal };
}
