import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { ShortcutInput } from "./ShortcutInput";
import { newProbe, SettingsHarness } from "./testHarness";
import type { ConfirmFn } from "./types";

function Recorder({ start = "", onChange }: { start?: string; onChange: (v: string) => void }) {
  const [value, setValue] = useState(start);
  return (
    <ShortcutInput
      label="recorder"
      value={value}
      onChange={(next) => {
        setValue(next);
        onChange(next);
      }}
    />
  );
}

describe("shortcut recorder", () => {
  it.each([
    [{ key: "K", ctrlKey: true, shiftKey: true }, "Ctrl+Shift+K"],
    [{ key: " ", ctrlKey: true, altKey: true }, "Ctrl+Alt+Space"],
    [{ key: "F5", ctrlKey: true }, "Ctrl+F5"],
    [{ key: "Backspace", ctrlKey: true }, "Ctrl+Backspace"],
    [{ key: "Backspace", shiftKey: true }, ""],
  ])("%j records %j", (press, expected) => {
    const onChange = vi.fn();
    render(<Recorder start="Alt+V" onChange={onChange} />);
    const field = screen.getByLabelText("recorder");
    fireEvent.focus(field);
    fireEvent.keyDown(field, press);
    expect(onChange).toHaveBeenCalledWith(expected);
  });

  it.each([
    [{ key: "V", altKey: true }],
    [{ key: "Control", ctrlKey: true }],
    [{ key: "x" }],
  ])("%j changes nothing and keeps waiting", (press) => {
    const onChange = vi.fn();
    render(<Recorder start="Alt+V" onChange={onChange} />);
    const field = screen.getByLabelText("recorder") as HTMLInputElement;
    fireEvent.focus(field);
    const event = new KeyboardEvent("keydown", { ...press, bubbles: true, cancelable: true });
    field.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(onChange).not.toHaveBeenCalled();
    expect(field.value).toBe("Alt+V");
  });

  // Tab alone moves on (the browser's own move, so it is left alone); with Ctrl or Meta it is a combination
  it.each([
    [{ key: "Tab" }, false, null],
    [{ key: "Tab", shiftKey: true }, false, null],
    [{ key: "Tab", ctrlKey: true }, true, "Ctrl+Tab"],
    [{ key: "Tab", altKey: true }, true, null],
    [{ key: "Tab", metaKey: true, shiftKey: true }, true, "Meta+Shift+Tab"],
  ])("%j: default prevented %s, records %j", (press, blocked, recorded) => {
    const onChange = vi.fn();
    render(<Recorder start="Alt+V" onChange={onChange} />);
    const field = screen.getByLabelText("recorder");
    fireEvent.focus(field);
    const event = new KeyboardEvent("keydown", { ...press, bubbles: true, cancelable: true });
    field.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(blocked);
    if (recorded === null) expect(onChange).not.toHaveBeenCalled();
    else expect(onChange).toHaveBeenCalledWith(recorded);
  });

  it("shows the recording placeholder while focused and empty, the idle one otherwise; Escape stops", () => {
    render(<Recorder onChange={() => {}} />);
    const field = screen.getByLabelText("recorder") as HTMLInputElement;
    expect(field.placeholder).toBe("Click and press a combination");
    act(() => field.focus());
    expect(field.placeholder).toBe("Press a key combination...");
    expect(field.value).toBe("");
    fireEvent.keyDown(field, { key: "Escape" });
    expect(document.activeElement).not.toBe(field);
    expect(field.placeholder).toBe("Click and press a combination");
    expect(field.classList.contains("shortcutInput")).toBe(true);
    expect(field.readOnly).toBe(true);
  });
});

describe("shortcut pane", () => {
  function openPane(stored: Record<string, unknown> = {}, confirm?: ConfirmFn) {
    window.localStorage.setItem("tavimore:settings", JSON.stringify(stored));
    window.localStorage.setItem("tavimore:lastSettingsTab", "Shortcut");
    const probe = newProbe();
    render(<SettingsHarness probe={probe} confirm={confirm} />);
    return probe;
  }

  it("offers the four global shortcuts and the ten text actions, with reset and clear per line", () => {
    openPane();
    expect(screen.getByLabelText("Open Bexona Tavimore Panel")).toBeTruthy();
    expect(screen.getByLabelText("Voice note")).toBeTruthy();
    expect(screen.queryByLabelText("Extract Text")).toBeNull();
    const reset = screen.getByRole("button", { name: "Reset to default (Ctrl+3)" });
    expect(reset.getAttribute("data-tip")).toBe("Reset to default (Ctrl+3)");
    expect((reset as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByRole("button", { name: "Clear shortcut (disable)" })).toHaveLength(14);
  });

  it("action shortcuts store at once, duplicates included, and reset to their default", () => {
    const probe = openPane();
    const summarize = screen.getByLabelText("Summarize");
    fireEvent.keyDown(summarize, { key: "2", ctrlKey: true });
    expect(probe.settings.actionShortcuts.summarize).toBe("Ctrl+2");
    expect(probe.settings.actionShortcuts.expand).toBe("Ctrl+2");
    fireEvent.click(screen.getByRole("button", { name: "Reset to default (Ctrl+3)" }));
    expect(probe.settings.actionShortcuts.summarize).toBe("Ctrl+3");
  });

  it("a global shortcut typed outside the app is stored; reset restores Alt+V, which cannot be typed", async () => {
    const probe = openPane({ globalShortcut: "Ctrl+Shift+P" });
    const panel = screen.getByLabelText("Open Bexona Tavimore Panel") as HTMLInputElement;
    fireEvent.keyDown(panel, { key: "V", altKey: true });
    expect(probe.settings.globalShortcut).toBe("Ctrl+Shift+P");
    fireEvent.click(screen.getByRole("button", { name: "Reset to default (Alt+V)" }));
    await screen.findByText("Shortcut set to Alt+V.", { selector: "[role=status] > bdi" });
    expect(panel.value).toBe("Alt+V");
  });

  it("asks before resetting everything, and does nothing when declined", async () => {
    const confirm = vi.fn(async () => false);
    const probe = openPane({ actionShortcuts: { summarize: "Ctrl+Q" } }, confirm);
    fireEvent.click(screen.getByRole("button", { name: /Reset all shortcuts/ }));
    await Promise.resolve();
    expect(confirm).toHaveBeenCalledWith({
      message: "Reset every shortcut (panel, inline mode, and all action shortcuts) to defaults?",
      danger: true,
    });
    expect(probe.settings.actionShortcuts.summarize).toBe("Ctrl+Q");
  });
});
