export type OAuthProvider = "google" | "microsoft";

export interface SignInState {
  stage: "email" | "code" | "done";
  email: string;
  error: string | null;
  oauthWaiting: OAuthProvider | null;
  oauthError: string | null;
}

export type SignInAction =
  | { type: "CODE_SENT"; email: string }
  | { type: "SIGNED_IN" }
  | { type: "ERROR"; message: string }
  | { type: "OAUTH_START"; provider: OAuthProvider }
  | { type: "OAUTH_DONE" }
  | { type: "OAUTH_RESULT"; status: string; message?: string | null }
  | { type: "BACK" };

export const initialSignInState: SignInState = { stage: "email", email: "", error: null, oauthWaiting: null, oauthError: null };

function oauthErrorFor(status: string, message: string | null | undefined): string | null {
  if (status === "error") return message || "Sign-in failed.";
  if (status === "timeout") return "Didn't hear back from the browser. Try again or use email.";
  return null;
}

export function signInReducer(state: SignInState, action: SignInAction): SignInState {
  switch (action.type) {
    case "CODE_SENT":
      return { ...state, stage: "code", email: action.email, error: null };
    case "SIGNED_IN":
      return { ...state, stage: "done", error: null, oauthWaiting: null };
    case "ERROR":
      return { ...state, error: action.message, oauthWaiting: null };
    case "OAUTH_START":
      return { ...state, oauthWaiting: action.provider, error: null, oauthError: null };
    case "OAUTH_DONE":
      return { ...state, oauthWaiting: null, oauthError: null };
    case "OAUTH_RESULT":
      return { ...state, oauthWaiting: null, oauthError: oauthErrorFor(action.status, action.message) };
    case "BACK":
      return { ...state, stage: "email", error: null };
  }
}
