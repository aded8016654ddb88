import { cutCodeUnits } from "./text";
import type { AiSettings } from "../settings/types";

const titles: Readonly<Record<string, string>> = {
  fix_grammar: "Fixed grammar",
  expand: "Expanded",
  rewrite: "Rewritten",
  summarize: "Summary",
  translate: "Translation",
  clarify: "Clarified",
  structure: "Structured",
  fact_check: "Fact-check notes",
  action_items: "Action items",
  shorten: "Shortened",
  draft_reply: "Draft reply",
  extract_text: "Extracted text",
  describe_image: "Image description",
  summarize_screenshot: "Screenshot summary",
};

const imageSamples: Readonly<Record<string, string>> = {
  extract_text: [
    "Quarterly Review — Q3 Highlights",
    "Revenue up 12% vs. prior quarter; churn down to 2.1%.",
    "Action: finalize the roadmap deck before Friday.",
    "",
    "(Mock OCR — real text extraction runs in the installed app.)",
  ].join("\n"),
  describe_image: [
    "A screenshot of a desktop application window showing a clipboard history panel on the left and a settings pane on the right, with several text entries and a row of action buttons near the top.",
    "",
    "(Mock description — real vision analysis runs in the installed app.)",
  ].join("\n"),
  summarize_screenshot: [
    "- App window with a clipboard list and a primary action toolbar.",
    "- No error or warning banners are visible.",
    "- Likely next step: pick a history item, then run an AI action.",
    "",
    "(Mock summary — real screenshot analysis runs in the installed app.)",
  ].join("\n"),
};

function textBody(action: string, t: string): string {
  switch (action) {
    case "summarize":
      return t.split(/(?<=[.!?])\s+/)[0];
    case "structure":
      return `- ${cutCodeUnits(t.replace(/\s+/g, " "), 240)}`;
    case "fact_check":
      return `- Check dates, names, numbers, and cited claims before sharing.\n- Original text preserved below.\n\n${t}`;
    case "action_items":
      return "- Follow up on the main request.\n- Confirm owners, dates, and missing context.";
    case "shorten":
      return t.split(/\s+/).slice(0, 28).join(" ");
    default:
      return t;
  }
}

/** The sample answer shown instead of a provider's outside the desktop shell. */
export function offlineSampleResult(action: string, input: string, settings: Pick<AiSettings, "translateTo">): string {
  const image = imageSamples[action];
  const baseTitle = titles[action] ?? "Result";
  if (image !== undefined) return `${baseTitle}:\n${image}`;
  const t = input.trim();
  if (t === "") return "";
  const title = action === "translate" ? `${baseTitle} (${settings.translateTo})` : baseTitle;
  return `${title}:\n${textBody(action, t)}`;
}
