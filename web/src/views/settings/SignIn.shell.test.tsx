import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { mockBridge } from "../../test/mockBridge";
import { AccountControl } from "./AccountControl";
import { SignInModal } from "./SignInModal";
import type { ManagedAccount } from "./types";

/** The main window's part: one dialog for the page, the account in the top bar. */
function Window({ onEscape }: { onEscape?: () => void }) {
  const [open, setOpen] = useState(true);
  const [account, setAccount] = useState<ManagedAccount | undefined>(undefined);
  return (
    <div onKeyDown={(event) => event.key === "Escape" && onEscape?.()}>
      <AccountControl status={account} onSignIn={() => setOpen(true)} onSignOut={() => setAccount(undefined)} />
      <SignInModal open={open} onClose={() => setOpen(false)} onSignedIn={setAccount} />
    </div>
  );
}

async function renderWindow(onEscape?: () => void) {
  const view = render(<Window onEscape={onEscape} />);
  await act(async () => {});
  return view;
}

const email = () => screen.getByLabelText("Email") as HTMLInputElement;

describe("sign-in dialog in the desktop shell", () => {
  it("signs in with an e-mail code: digits only, Verify from six, all digits sent", async () => {
    mockBridge.handle("managed_request_code", null);
    mockBridge.handle("managed_verify_code", { email: "ada@example.org" });
    await renderWindow();
    expect((screen.getByRole("button", { name: "Send code" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(email(), { target: { value: "ada@example.org" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send code" })));
    expect(mockBridge.callsOf("managed_request_code")).toEqual([{ email: "ada@example.org" }]);
    expect(screen.getByText("We sent a 6-digit code to ada@example.org. Enter it below to verify and sign in.")).toBeTruthy();
    const code = screen.getByLabelText("Verification code") as HTMLInputElement;
    fireEvent.change(code, { target: { value: "12a34" } });
    expect(code.value).toBe("1234");
    expect((screen.getByRole("button", { name: "Verify" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(code, { target: { value: "12345678" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Verify" })));
    expect(mockBridge.callsOf("managed_verify_code")).toEqual([{ email: "ada@example.org", code: "12345678" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "account menu" }));
    expect(screen.getByRole("menu").textContent).toContain("ada@example.org");
    // signing out and opening again starts at the e-mail step
    fireEvent.click(screen.getByRole("menuitem", { name: "Sign out" }));
    fireEvent.click(screen.getByRole("button", { name: "Sign in — it's free" }));
    expect(email()).toBeTruthy();
  });

  it("shows a failure unchanged and stays on its step, the code kept", async () => {
    mockBridge.handle("managed_request_code", null);
    mockBridge.fail("managed_verify_code", "That code didn't work. Request a new one.");
    await renderWindow();
    fireEvent.change(email(), { target: { value: "a@b.c" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send code" })));
    fireEvent.change(screen.getByLabelText("Verification code"), { target: { value: "000000" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Verify" })));
    expect(screen.getByRole("alert").textContent).toBe("That code didn't work. Request a new one.");
    expect((screen.getByLabelText("Verification code") as HTMLInputElement).value).toBe("000000");
  });

  it.each([
    ["", null],
    ["ada@example.org", "ada@example.org"],
  ])("Microsoft sends azure with e-mail %j as %j", async (typed, sent) => {
    mockBridge.handle("managed_oauth_signin", null);
    await renderWindow();
    fireEvent.change(email(), { target: { value: typed } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Continue with Microsoft" })));
    expect(mockBridge.callsOf("managed_oauth_signin")).toEqual([{ provider: "azure", email: sent }]);
    expect(screen.getByText("Waiting for browser…")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Copy sign-in link" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("a browser sign-in finished after closing still signs in", async () => {
    mockBridge.handle("managed_oauth_signin", null);
    await renderWindow();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Continue with Google" })));
    await act(async () => mockBridge.deliver("oauth-authorize-url", "https://auth.example/authorize?x=1"));
    expect((screen.getByRole("button", { name: "Copy sign-in link" }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => mockBridge.deliver("oauth-result", { status: "success", message: null, account: { email: "g@example.org" } }));
    fireEvent.click(screen.getByRole("button", { name: "account menu" }));
    expect(screen.getByRole("menu").textContent).toContain("g@example.org");
  });

  it.each([
    [{ status: "error", message: null }, "Sign-in failed."],
    [{ status: "error", message: "Sign-in failed: accept: reset" }, "Sign-in failed: accept: reset"],
    [
      { status: "error", message: "Sign-in failed: network: Could not resolve host: auth.example" },
      "Could not reach the Tavimore service. Check your internet connection and try again.",
    ],
    [{ status: "timeout" }, "Didn't hear back from the browser. Try again or use email."],
    [{ status: "canceled" }, undefined],
  ])("oauth-result %j shows %j and the e-mail form again", async (payload, shown) => {
    mockBridge.handle("managed_oauth_signin", null);
    mockBridge.handle("managed_oauth_cancel", null);
    await renderWindow();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Continue with Google" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })));
    expect(mockBridge.callsOf("managed_oauth_cancel")).toHaveLength(1);
    await act(async () => mockBridge.deliver("oauth-result", payload));
    expect(screen.queryByRole("alert")?.textContent).toBe(shown);
    expect(email()).toBeTruthy();
  });

  it("a failing browser start shows its text", async () => {
    mockBridge.fail("managed_oauth_signin", "Couldn't open the browser: no handler");
    await renderWindow();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Continue with Google" })));
    expect(screen.getByRole("alert").textContent).toBe("Couldn't open the browser: no handler");
  });

  it("Escape closes the dialog and never reaches the window's own Escape", async () => {
    const onEscape = vi.fn();
    await renderWindow(onEscape);
    fireEvent.keyDown(email(), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onEscape).not.toHaveBeenCalled();
  });

  it("listens once for the page's life and lets go when unmounted", async () => {
    const view = await renderWindow();
    expect(mockBridge.listenerCount("oauth-result")).toBe(1);
    expect(mockBridge.listenerCount("oauth-authorize-url")).toBe(1);
    view.unmount();
    await act(async () => {});
    expect(mockBridge.listenerCount()).toBe(0);
  });
});

describe("account control", () => {
  it("closes its menu on a press outside and on Escape, which the window never sees", () => {
    const onEscape = vi.fn();
    render(
      <div onKeyDown={(event) => event.key === "Escape" && onEscape()}>
        <AccountControl status={{ email: "a@b.c" }} onSignIn={() => {}} onSignOut={() => {}} />
        <p>outside</p>
      </div>,
    );
    const button = screen.getByRole("button", { name: "account menu" });
    expect(button.getAttribute("data-tour-anchor") ?? button.parentElement!.getAttribute("data-tour-anchor")).toBe("account-control");
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    expect(button.classList.contains("active")).toBe(true);
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(button);
    fireEvent.keyDown(button, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(onEscape).not.toHaveBeenCalled();
  });
});
