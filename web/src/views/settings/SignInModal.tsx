import { useEffect, useReducer, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { inDesktopShell, invoke, listen, type UnlistenFn } from "../../bridge";
import { writeWebClipboard } from "../../shared/clipboard";
import { plainErrorText } from "../../shared/transportError";
import { useModal } from "../../shared/useModal";
import { initialSignInState, signInReducer, type OAuthProvider } from "./signInReducer";
import type { ManagedAccount } from "./types";

export interface SignInModalProps {
  open: boolean;
  /** An address to pre-fill; a different value replaces the field's text. */
  email?: string;
  onClose: () => void;
  onSignedIn: (account: ManagedAccount) => void;
}

interface OAuthResultPayload {
  status?: unknown;
  message?: unknown;
  account?: ManagedAccount | null;
}

const oauthProviderArg: Readonly<Record<OAuthProvider, string>> = { google: "google", microsoft: "azure" };

function CloseButton({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <button type="button" className="iconButton signInClose" aria-label={t("common.close")} onClick={onClose}>
      ✕
    </button>
  );
}

/** The main window's one sign-in dialog; mounted for the page's life, shown while `open`. */
export function SignInModal({ open, email, onClose, onSignedIn }: SignInModalProps) {
  const { t } = useTranslation();
  const [state, dispatch] = useReducer(signInReducer, initialSignInState);
  const [emailField, setEmailField] = useState(email ?? "");
  const [codeField, setCodeField] = useState("");
  const [authorizeUrl, setAuthorizeUrl] = useState<string | undefined>(undefined);
  const callbacks = useRef({ onClose, onSignedIn });
  callbacks.current = { onClose, onSignedIn };
  const tRef = useRef(t);
  tRef.current = t;

  useEffect(() => setEmailField(email ?? ""), [email]);

  // Subscribed for the page's life: a browser sign-in finished after closing still signs in.
  useEffect(() => {
    if (!inDesktopShell) return undefined;
    const offs: Promise<UnlistenFn>[] = [
      listen<unknown>("oauth-authorize-url", (event) => {
        if (typeof event.payload === "string") setAuthorizeUrl(event.payload);
      }),
      listen<OAuthResultPayload>("oauth-result", (event) => {
        const payload = event.payload ?? {};
        const status = typeof payload.status === "string" ? payload.status : "";
        const raw = typeof payload.message === "string" ? payload.message : null;
        const message = raw !== null && status === "error" ? plainErrorText(raw, tRef.current) : raw;
        dispatch({ type: "OAUTH_RESULT", status, message });
        if (status === "success" && payload.account) {
          callbacks.current.onSignedIn(payload.account);
          callbacks.current.onClose();
        }
      }),
    ];
    return () => {
      for (const off of offs) off.then((unlisten) => unlisten()).catch(() => {});
    };
  }, []);

  useEffect(() => {
    if (!open) return;
    dispatch({ type: "OAUTH_DONE" });
    setAuthorizeUrl(undefined);
  }, [open]);
  const stageDone = state.stage === "done";
  useEffect(() => {
    // a completed sign-in starts over at the e-mail step
    if (open && stageDone) dispatch({ type: "BACK" });
  }, [open, stageDone]);

  const modal = useModal({ open, onEscape: () => callbacks.current.onClose() });

  if (!open) return null;

  if (!inDesktopShell) {
    return (
      <div className="signInOverlay" role="presentation">
        <div ref={modal.ref} className="signInCard" {...modal.dialogProps}>
          <h2 id={modal.titleId}>{t("signIn.title")}</h2>
          <p>{t("signIn.pendingInstalled")}</p>
          <button type="button" onClick={onClose}>
            {t("common.close")}
          </button>
        </div>
      </div>
    );
  }

  const sendCode = async () => {
    const address = emailField;
    try {
      await invoke("managed_request_code", { email: address });
      dispatch({ type: "CODE_SENT", email: address });
    } catch (error) {
      dispatch({ type: "ERROR", message: plainErrorText(error, t) });
    }
  };

  const verify = async () => {
    try {
      const account = await invoke<ManagedAccount>("managed_verify_code", { email: state.email, code: codeField });
      dispatch({ type: "SIGNED_IN" });
      callbacks.current.onSignedIn(account);
      callbacks.current.onClose();
    } catch (error) {
      dispatch({ type: "ERROR", message: plainErrorText(error, t) });
    }
  };

  const startOAuth = async (provider: OAuthProvider) => {
    dispatch({ type: "OAUTH_START", provider });
    setAuthorizeUrl(undefined);
    try {
      await invoke("managed_oauth_signin", { provider: oauthProviderArg[provider], email: emailField === "" ? null : emailField });
    } catch (error) {
      dispatch({ type: "OAUTH_RESULT", status: "error", message: plainErrorText(error, t) });
    }
  };

  const digits = codeField.length;

  return (
    <div className="signInOverlay" role="presentation">
      <div ref={modal.ref} className="signInCard" {...modal.dialogProps}>
        <h2 id={modal.titleId}>{t("signIn.title")}</h2>
        {state.stage === "code" && <p>{t("signIn.codeSentBlurb", { email: state.email })}</p>}
        {state.error && (
          <p className="warning" role="alert">
            {state.error}
          </p>
        )}
        {state.oauthError && (
          <p className="warning" role="alert">
            {state.oauthError}
          </p>
        )}
        {state.oauthWaiting && (
          <div className="oauthWaiting">
            <strong>{t("settings.ai.managed.oauth.waiting")}</strong>
            <small>{t("signIn.opensBrowser")}</small>
            <p>{t("settings.ai.managed.oauth.guidance")}</p>
            <button
              type="button"
              disabled={authorizeUrl === undefined}
              onClick={() => {
                if (authorizeUrl !== undefined) writeWebClipboard(authorizeUrl).catch(() => {});
              }}
            >
              {t("settings.ai.managed.oauth.copyLink")}
            </button>
            <button type="button" onClick={() => void invoke("managed_oauth_cancel").catch(() => {})}>
              {t("settings.ai.managed.oauth.cancel")}
            </button>
          </div>
        )}
        {state.stage === "email" && !state.oauthWaiting && (
          <>
            <label htmlFor="signInEmail">{t("signIn.emailLabel")}</label>
            <input
              id="signInEmail"
              className="control"
              type="email"
              autoComplete="email"
              placeholder={t("signIn.emailPlaceholder")}
              value={emailField}
              onChange={(event) => setEmailField(event.target.value)}
            />
            <button type="button" className="primary" disabled={emailField === ""} onClick={() => void sendCode()}>
              {t("signIn.sendCode")}
            </button>
            <p className="divider">{t("signIn.orContinueWith")}</p>
            <button type="button" disabled={state.oauthWaiting !== null} onClick={() => void startOAuth("google")}>
              {t("signIn.continueGoogle")}
            </button>
            <button type="button" disabled={state.oauthWaiting !== null} onClick={() => void startOAuth("microsoft")}>
              {t("signIn.continueMicrosoft")}
            </button>
            <small>{t("signIn.opensBrowser")}</small>
          </>
        )}
        {state.stage === "code" && (
          <>
            <input
              className="control"
              type="text"
              inputMode="numeric"
              placeholder={t("signIn.codePlaceholder")}
              aria-label={t("signIn.codeLabel")}
              value={codeField}
              onChange={(event) => setCodeField(event.target.value.replace(/[^0-9]/g, ""))}
            />
            <button type="button" onClick={() => dispatch({ type: "BACK" })}>
              {t("signIn.back")}
            </button>
            <button type="button" className="primary" disabled={digits < 6} onClick={() => void verify()}>
              {t("signIn.verify")}
            </button>
          </>
        )}
        <CloseButton onClose={onClose} />
      </div>
    </div>
  );
}
