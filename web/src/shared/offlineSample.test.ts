import { offlineSampleResult } from "./offlineSample";

const settings = { translateTo: "German" };
const forty = Array.from({ length: 40 }, (_, i) => `w${i}`).join("  ");

describe("offlineSampleResult", () => {
  it.each([
    ["fix_grammar", "  hello there  ", "Fixed grammar:\nhello there"],
    ["expand", "x", "Expanded:\nx"],
    ["rewrite", "x", "Rewritten:\nx"],
    ["summarize", "First one. Second one! Third?", "Summary:\nFirst one."],
    ["translate", "hola", "Translation (German):\nhola"],
    ["clarify", "x", "Clarified:\nx"],
    ["structure", "a\n\n b\tc", "Structured:\n- a b c"],
    ["fact_check", "claim", "Fact-check notes:\n- Check dates, names, numbers, and cited claims before sharing.\n- Original text preserved below.\n\nclaim"],
    ["action_items", "anything", "Action items:\n- Follow up on the main request.\n- Confirm owners, dates, and missing context."],
    ["shorten", forty, `Shortened:\n${Array.from({ length: 28 }, (_, i) => `w${i}`).join(" ")}`],
    ["draft_reply", "x", "Draft reply:\nx"],
    ["summarize", "   ", ""],
  ])("%s of %j", (action, input, expected) => {
    expect(offlineSampleResult(action, input, settings)).toBe(expected);
  });

  it("cuts the structured sample to 240 characters", () => {
    const result = offlineSampleResult("structure", "z".repeat(500), settings);
    expect(result).toBe(`Structured:\n- ${"z".repeat(240)}`);
  });

  it.each(["extract_text", "describe_image", "summarize_screenshot"])("%s ignores the input", (action) => {
    const result = offlineSampleResult(action, "", settings);
    expect(result.split("\n")[0]).toMatch(/^(Extracted text|Image description|Screenshot summary):$/);
    expect(result).toContain("runs in the installed app.)");
  });
});
