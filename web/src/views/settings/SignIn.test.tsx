import { fireEvent, render, screen } from "@testing-library/react";
import { AccountControl } from "./AccountControl";
import { SignInModal } from "./SignInModal";
import { WelcomeSignInBanner } from "./WelcomeSignInBanner";

describe("sign-in pieces in a plain browser", () => {
  it("the dialog only says where sign-in works, and closes", () => {
    const onClose = vi.fn();
    const view = render(<SignInModal open={false} onClose={onClose} onSignedIn={() => {}} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    view.rerender(<SignInModal open onClose={onClose} onSignedIn={() => {}} />);
    expect(screen.getByRole("dialog").textContent).toContain("Sign-in is available in the installed app.");
    expect(screen.queryByLabelText("Email")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalled();
  });

  it("without an account the top bar offers sign-in", () => {
    const onSignIn = vi.fn();
    render(<AccountControl status={undefined} onSignIn={onSignIn} onSignOut={() => {}} />);
    const button = screen.getByRole("button", { name: "Sign in — it's free" });
    expect(button.getAttribute("data-tour-anchor")).toBe("account-control");
    fireEvent.click(button);
    expect(onSignIn).toHaveBeenCalled();
  });

  it("the banner signs in or dismisses, and hides when not visible", () => {
    const onSignIn = vi.fn();
    const onDismiss = vi.fn();
    const view = render(<WelcomeSignInBanner visible onSignIn={onSignIn} onDismiss={onDismiss} />);
    expect(screen.getByRole("status").textContent).toContain("Sign in to start using Tavimore AI");
    fireEvent.click(screen.getByRole("button", { name: "Sign in — it's free" }));
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(onSignIn).toHaveBeenCalledTimes(1);
    expect(onDismiss).toHaveBeenCalledTimes(1);
    view.rerender(<WelcomeSignInBanner visible={false} onSignIn={onSignIn} onDismiss={onDismiss} />);
    expect(screen.queryByRole("status")).toBeNull();
  });
});
