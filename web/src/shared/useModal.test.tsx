import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { useModal } from "./useModal";

function Dialog({ title, onClose, children }: { title: string; onClose: () => void; children?: React.ReactNode }) {
  const modal = useModal({ open: true, onEscape: onClose });
  return (
    <div ref={modal.ref} {...modal.dialogProps}>
      <h2 id={modal.titleId}>{title}</h2>
      <button type="button">{`${title} one`}</button>
      <button type="button" disabled>
        {`${title} off`}
      </button>
      <button type="button">{`${title} two`}</button>
      {children}
    </div>
  );
}

function Page() {
  const [open, setOpen] = useState(false);
  const [inner, setInner] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        opener
      </button>
      <button type="button">behind</button>
      {open && (
        <Dialog title="outer" onClose={() => setOpen(false)}>
          <button type="button" onClick={() => setInner(true)}>
            nested opener
          </button>
          {inner && <Dialog title="inner" onClose={() => setInner(false)} />}
        </Dialog>
      )}
    </>
  );
}

const focused = () => document.activeElement?.textContent;
const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? window, { key: "Tab", shiftKey });

// jsdom lays nothing out: every element counts as shown
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([{}] as unknown as DOMRectList);
});

describe("modal dialog", () => {
  it("is named by its title, takes the focus, and Tab and Shift+Tab go round its enabled controls", () => {
    render(<Page />);
    const opener = screen.getByText("opener");
    act(() => opener.focus());
    fireEvent.click(opener);
    const dialog = screen.getByRole("dialog", { name: "outer" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(focused()).toBe("outer one");
    const forward = [1, 2, 3].map(() => (tab(), focused()));
    expect(forward).toEqual(["outer two", "nested opener", "outer one"]);
    const back = [1, 2].map(() => (tab(true), focused()));
    expect(back).toEqual(["nested opener", "outer two"]);
  });

  it("brings back focus that strays behind it, and Escape closes it and gives the focus back to its opener", () => {
    render(<Page />);
    const opener = screen.getByText("opener");
    act(() => opener.focus());
    fireEvent.click(opener);
    act(() => screen.getByText("behind").focus());
    expect(focused()).toBe("outer one");
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    const reachedWindow = vi.fn();
    window.addEventListener("keydown", reachedWindow);
    act(() => void document.activeElement?.dispatchEvent(escape));
    window.removeEventListener("keydown", reachedWindow);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(escape.defaultPrevented).toBe(true);
    expect(reachedWindow).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(opener);
  });

  it("only the newest of two open dialogs holds the keyboard; Escape closes that one alone", () => {
    render(<Page />);
    fireEvent.click(screen.getByText("opener"));
    const nested = screen.getByText("nested opener");
    act(() => nested.focus());
    fireEvent.click(nested);
    expect(focused()).toBe("inner one");
    expect([1, 2].map(() => (tab(), focused()))).toEqual(["inner two", "inner one"]);
    act(() => void fireEvent.keyDown(document.activeElement as Element, { key: "Escape" }));
    expect(screen.queryByRole("dialog", { name: "inner" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "outer" })).toBeTruthy();
    expect(document.activeElement).toBe(nested);
  });
});
