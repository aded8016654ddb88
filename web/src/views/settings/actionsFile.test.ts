import { defaultActionConfigs } from "../../catalogues/actions";
import { buildActionsExport, instructionsTemplate, parseActionsImport } from "./actionsFile";

describe("actions export", () => {
  it("names the file by the UTC date and writes the stored map unchanged, indented by two", () => {
    const { fileName, text } = buildActionsExport({ ...defaultActionConfigs }, new Date("2026-03-01T23:30:00.123Z"));
    expect(fileName).toBe("tavimore-actions-2026-03-01.json");
    expect(text.split("\n")[1]).toBe('  "version": 1,');
    const parsed = JSON.parse(text);
    expect(parsed.exportedAt).toBe("2026-03-01T23:30:00.123Z");
    expect(Object.keys(parsed.actions)).toHaveLength(13);
    expect(parsed.actions.fix_grammar).toEqual(defaultActionConfigs.fix_grammar);
  });
});

describe("actions import", () => {
  const entry = { label: "Mine", instructions: "Do it." };
  it.each<[string, string, unknown]>([
    ["not JSON", "{", { errorKey: "status.importFailedJson" }],
    ["a list", "[]", { errorKey: "status.importFailedFormat" }],
    ["null", "null", { errorKey: "status.importFailedFormat" }],
    ["version as text", JSON.stringify({ version: "1", actions: { a: entry } }), { errorKey: "status.importFailedFormat" }],
    ["version 2", JSON.stringify({ version: 2, actions: { a: entry } }), { errorKey: "status.importFailedFormat" }],
    ["no actions", JSON.stringify({ version: 1 }), { errorKey: "status.importFailedFormat" }],
    ["actions null", JSON.stringify({ version: 1, actions: null }), { errorKey: "status.importFailedFormat" }],
    ["actions a list", JSON.stringify({ version: 1, actions: [entry] }), { errorKey: "status.importFailedFormat" }],
    ["empty actions", JSON.stringify({ version: 1, actions: {} }), { errorKey: "status.importFailedEmpty" }],
    ["label only", JSON.stringify({ version: 1, actions: { rewrite: { label: "x" } } }), { errorKey: "status.importFailedFormat" }],
    [
      "valid and invalid entries with extra keys",
      JSON.stringify({ version: 1, extra: true, actions: { fix_grammar: { ...entry, icon: "x" }, bad: 3, my_own: entry } }),
      { entries: { fix_grammar: entry, my_own: entry } },
    ],
  ])("%s", (_name, text, expected) => {
    expect(parseActionsImport(text)).toEqual(expected);
  });
});

describe("instructionsTemplate", () => {
  it("joins the pieces with empty lines", () => {
    const text = instructionsTemplate("Rewrite", "Grammar, spelling, natural phrasing");
    expect(text).toBe(
      'You are the Rewrite action in Bexona Tavimore.\n\nPurpose: Grammar, spelling, natural phrasing\n\n' +
        "Process the user's clipboard text as a standalone request. Preserve the user's intent unless the action explicitly asks you to transform it. Return only the final clipboard-ready output. Do not include explanations, prefaces, markdown fences, or commentary unless they are part of the requested output.",
    );
  });
});
