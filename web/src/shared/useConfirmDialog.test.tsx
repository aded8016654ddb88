import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { useConfirmDialog, type Confirm, type ConfirmRequest } from "./useConfirmDialog";

function Harness({ request, exposeConfirm }: { request: ConfirmRequest; exposeConfirm?: (confirm: Confirm) => void }) {
  const { confirm, confirmModal } = useConfirmDialog();
  exposeConfirm?.(confirm);
  const [answer, setAnswer] = useState("none");
  return (
    <div>
      <button type="button" onClick={() => void confirm(request).then((yes) => setAnswer(String(yes)))}>
        ask
      </button>
      <output>{answer}</output>
      {confirmModal}
    </div>
  );
}

async function ask(request: ConfirmRequest = { message: "Really?" }) {
  render(<Harness request={request} />);
  fireEvent.click(screen.getByText("ask"));
  return screen.getByRole("dialog", { name: "Tavimore" });
}

const answer = () => document.querySelector("output")?.textContent;

describe("confirm dialog", () => {
  it.each([
    ["the Confirm button", () => fireEvent.click(screen.getByText("OK")), "true"],
    ["the Cancel button", () => fireEvent.click(screen.getByText("Cancel")), "false"],
    ["Enter", () => fireEvent.keyDown(window, { key: "Enter" }), "true"],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" }), "false"],
    ["a click beside the dialog", () => fireEvent.click(document.querySelector(".confirmModalOverlay") as HTMLElement), "false"],
  ])("answers through %s and closes", async (_name, press, expected) => {
    await ask();
    await act(async () => press());
    expect(answer()).toBe(expected);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("stays open on a click inside the dialog and focuses Confirm", async () => {
    const dialog = await ask();
    expect(document.activeElement?.textContent).toBe("OK");
    fireEvent.click(dialog);
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(answer()).toBe("none");
  });

  it("keeps Enter and Escape from every other key handler", async () => {
    const other = vi.fn();
    window.addEventListener("keydown", other);
    await ask();
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    window.removeEventListener("keydown", other);
    expect(other).not.toHaveBeenCalled();
  });

  it("shows the caller's labels and the danger style", async () => {
    await ask({ message: "Delete all?", confirmLabel: "Delete", cancelLabel: "Keep", danger: true });
    expect(screen.getByText("Delete all?").className).toBe("confirmModalMessage");
    expect(screen.getByText("Delete").className).toContain("danger");
    expect(screen.getByText("Keep").className).toBe("confirmModalCancel");
  });

  it("takes an Enter pressed the moment it appears, before the page has been drawn", async () => {
    // asked once a run's check has answered, not in a key's own event: React draws it in a task of its own and
    // runs its plain effects only after the paint, while a key can come first
    const scope = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = scope.IS_REACT_ACT_ENVIRONMENT;
    scope.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      let confirm: Confirm | undefined;
      render(<Harness request={{ message: "Really?" }} exposeConfirm={(c) => (confirm = c)} />);
      const appeared = new MutationObserver(() => {
        if (!document.querySelector(".confirmModal")) return;
        appeared.disconnect();
        fireEvent.keyDown(document.activeElement ?? window, { key: "Enter" });
      });
      appeared.observe(document.body, { childList: true, subtree: true });
      let answered: boolean | undefined;
      setTimeout(() => void confirm?.({ message: "Really?" }).then((yes) => (answered = yes)));
      await waitFor(() => expect(answered).toBe(true));
      expect(screen.queryByRole("dialog")).toBeNull();
    } finally {
      scope.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  });
});
