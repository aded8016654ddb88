import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { useConfirmDialog, type ConfirmRequest } from "./useConfirmDialog";

function Harness({ request }: { request: ConfirmRequest }) {
  const { confirm, confirmModal } = useConfirmDialog();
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
});
