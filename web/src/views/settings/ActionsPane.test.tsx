import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { configuredActions } from "../../catalogues/actions";
import { defaultSettings } from "../../settings/settings";
import { ActionsPane } from "./ActionsPane";
import { useActionsController } from "./useActionsController";
import { newProbe, SettingsHarness } from "./testHarness";
import type { ConfirmFn } from "./types";

function openActions(stored: Record<string, unknown> = {}, confirm?: ConfirmFn) {
  window.localStorage.setItem("tavimore:settings", JSON.stringify(stored));
  window.localStorage.setItem("tavimore:lastSettingsTab", "Actions");
  const probe = newProbe();
  const view = render(<SettingsHarness probe={probe} confirm={confirm} />);
  return { ...view, probe };
}

async function importText(text: string) {
  const picker = screen.getByTestId("actionsImportPicker") as HTMLInputElement;
  const file = new File([text], "actions.json", { type: "application/json" });
  // jsdom's files cannot read themselves; the web view's can
  Object.defineProperty(file, "text", { value: async () => text });
  await act(async () => fireEvent.change(picker, { target: { files: [file] } }));
}

const status = () => document.querySelector(".actionEditor [role=status]")?.textContent;

describe("actions pane", () => {
  it("lists the 13 actions, badges the image ones and edits the selected one on every keystroke", () => {
    const { probe } = openActions();
    const items = screen.getAllByRole("listitem");
    expect(items).toHaveLength(13);
    expect(items.filter((i) => i.textContent?.includes("Image action"))).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Summarize" }));
    fireEvent.change(screen.getByLabelText("Action name"), { target: { value: "Sum up" } });
    expect(probe.settings.actions.summarize).toMatchObject({ label: "Sum up" });
    expect(probe.settings.actions.summarize.instructions).toMatch(/^Summarize the clipboard text/);
    expect(status()).toBe("Action saved.");
  });

  it.each([
    [2000, false],
    [2001, true],
  ])("instructions of %d characters warn: %s", (length, warns) => {
    openActions({ actions: { fix_grammar: { label: "Rewrite", instructions: "x".repeat(length) } } });
    const warning = document.querySelector(".warning");
    expect(warning !== null).toBe(warns);
    if (warns) expect(warning!.textContent).toMatch(new RegExp(`^${new Intl.NumberFormat().format(length)} chars — `));
  });

  it("declining the reset changes nothing, confirming restores the default", async () => {
    const confirm = vi.fn(async () => false);
    const { probe } = openActions({ actions: { fix_grammar: { label: "Mine", instructions: "Be brief." } } }, confirm);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Reset" })));
    expect(confirm).toHaveBeenCalledWith({ message: 'Reset "Mine" to its default instructions?', danger: true });
    expect(probe.settings.actions.fix_grammar.label).toBe("Mine");
    expect(status()).toBeUndefined();
    confirm.mockResolvedValue(true);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Reset" })));
    expect(probe.settings.actions.fix_grammar.label).toBe("Rewrite");
    expect(status()).toBe("Action reset to default.");
  });

  it("Suggest with AI fills the template outside the app", async () => {
    const { probe } = openActions();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Suggest with AI" })));
    expect(probe.settings.actions.fix_grammar.instructions).toBe(
      "You are the Rewrite action in Bexona Tavimore.\n\nPurpose: Grammar, spelling, natural phrasing\n\n" +
        "Process the user's clipboard text as a standalone request. Preserve the user's intent unless the action explicitly asks you to transform it. Return only the final clipboard-ready output. Do not include explanations, prefaces, markdown fences, or commentary unless they are part of the requested output.",
    );
    expect(status()).toBe("Instructions updated.");
  });

  it("exports the stored map as a download and reports the count", () => {
    const created: Blob[] = [];
    const createObjectURL = vi.fn((blob: Blob) => {
      created.push(blob);
      return "blob:x";
    });
    const revokeObjectURL = vi.fn();
    Object.assign(URL, { createObjectURL, revokeObjectURL });
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toMatch(/^tavimore-actions-\d{4}-\d{2}-\d{2}\.json$/);
    });
    openActions();
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(click).toHaveBeenCalledTimes(1);
    expect(revokeObjectURL).toHaveBeenCalledWith("blob:x");
    expect(created[0].type).toBe("application/json");
    expect(document.querySelectorAll("a[download]")).toHaveLength(0);
    expect(status()).toBe("Exported 13 action(s).");
    click.mockRestore();
  });

  it("reports an export failure with its fixed prefix", () => {
    Object.assign(URL, {
      createObjectURL: () => {
        throw new Error("blocked");
      },
    });
    openActions();
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(status()).toBe("Export failed: blocked");
  });

  it.each([
    ["{", "Import failed: invalid JSON."],
    [JSON.stringify({ version: "1", actions: { rewrite: { label: "a", instructions: "b" } } }), "Import failed: unsupported file format."],
    [JSON.stringify({ version: 1, actions: {} }), "Import failed: no actions in file."],
    [JSON.stringify({ version: 1, actions: { rewrite: { label: "a" } } }), "Import failed: unsupported file format."],
  ])("import of %s fails with %j and changes nothing", async (text, message) => {
    const { probe } = openActions();
    const before = JSON.stringify(probe.settings);
    await importText(text);
    expect(status()).toBe(message);
    expect(JSON.stringify(probe.settings)).toBe(before);
  });

  it("imports whole entries, keeps other ids and stores unknown ids too", async () => {
    const { probe } = openActions({ actionShortcuts: { fix_grammar: "Ctrl+Q" } });
    await importText(
      JSON.stringify({ version: 1, actions: { expand: { label: "More", instructions: "Add." }, my_own: { label: "X", instructions: "Y" } } }),
    );
    expect(status()).toBe("Imported 2 action(s).");
    expect(probe.settings.actions.expand).toEqual({ label: "More", instructions: "Add." });
    expect(probe.settings.actions.my_own).toEqual({ label: "X", instructions: "Y" });
    expect(probe.settings.actions.fix_grammar.label).toBe("Rewrite");
    expect(probe.settings.actionShortcuts.fix_grammar).toBe("Ctrl+Q");
    expect(screen.getAllByRole("listitem")).toHaveLength(13);
  });

  it("reports a file that cannot be read", async () => {
    openActions();
    const picker = screen.getByTestId("actionsImportPicker") as HTMLInputElement;
    const broken = new File(["x"], "a.json");
    Object.defineProperty(broken, "text", { value: () => Promise.reject(new Error("gone")) });
    await act(async () => fireEvent.change(picker, { target: { files: [broken] } }));
    expect(status()).toBe("Import failed: couldn't read file.");
  });
});

describe("actions pane selection", () => {
  it("shows the first action when the selected id names none", () => {
    const list = configuredActions({}, (key) => key);
    const hook = renderHook(() =>
      useActionsController({ settings: defaultSettings, setSettings: () => {}, setStatus: () => {}, configuredActions: list }),
    );
    act(() => hook.result.current.setSelectedSettingsAction("gone"));
    render(<ActionsPane configuredActions={list} actions={hook.result.current} confirm={async () => false} />);
    expect(screen.getByRole("button", { name: "actions.fix_grammar.label" }).getAttribute("aria-current")).toBe("true");
    expect((screen.getByLabelText("Action name") as HTMLInputElement).value).toBe("actions.fix_grammar.label");
  });
});
