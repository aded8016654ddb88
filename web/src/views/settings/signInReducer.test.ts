import { initialSignInState, signInReducer, type SignInAction, type SignInState } from "./signInReducer";

const busy: SignInState = { stage: "code", email: "a@b.c", error: "old", oauthWaiting: "google", oauthError: "older" };

describe("signInReducer", () => {
  it.each<[string, SignInState, SignInAction, Partial<SignInState>]>([
    ["code sent", initialSignInState, { type: "CODE_SENT", email: "x@y.z" }, { stage: "code", email: "x@y.z", error: null }],
    ["signed in", busy, { type: "SIGNED_IN" }, { stage: "done", error: null, oauthWaiting: null, oauthError: "older" }],
    ["error", busy, { type: "ERROR", message: "That code didn't work. Request a new one." }, { error: "That code didn't work. Request a new one.", oauthWaiting: null }],
    ["oauth start", busy, { type: "OAUTH_START", provider: "microsoft" }, { oauthWaiting: "microsoft", error: null, oauthError: null }],
    ["oauth done", busy, { type: "OAUTH_DONE" }, { oauthWaiting: null, oauthError: null, error: "old" }],
    ["oauth error with text", busy, { type: "OAUTH_RESULT", status: "error", message: "bind: in use" }, { oauthWaiting: null, oauthError: "bind: in use" }],
    ["oauth error without text", busy, { type: "OAUTH_RESULT", status: "error", message: null }, { oauthWaiting: null, oauthError: "Sign-in failed." }],
    ["oauth timeout", busy, { type: "OAUTH_RESULT", status: "timeout" }, { oauthWaiting: null, oauthError: "Didn't hear back from the browser. Try again or use email." }],
    ["oauth canceled", busy, { type: "OAUTH_RESULT", status: "canceled" }, { oauthWaiting: null, oauthError: null }],
    ["oauth success", busy, { type: "OAUTH_RESULT", status: "success" }, { oauthWaiting: null, oauthError: null }],
    ["back", busy, { type: "BACK" }, { stage: "email", error: null, email: "a@b.c" }],
  ])("%s", (_name, state, action, expected) => {
    expect(signInReducer(state, action)).toEqual({ ...state, ...expected });
  });
});
