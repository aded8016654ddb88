import type { Icon } from "./icons";
import {
  ArrowsOutSimpleIcon,
  ChatCircleTextIcon,
  CheckCircleIcon,
  ImageIcon,
  LightbulbIcon,
  ListBulletsIcon,
  ListChecksIcon,
  MonitorPlayIcon,
  PencilSimpleIcon,
  TextAaIcon,
  TextAlignLeftIcon,
  TextTIcon,
  TranslateIcon,
} from "./icons";

export interface BuiltinAction {
  id: string;
  label: string;
  hint: string;
  shortcut: string;
  instructions: string;
}

export interface ActionConfig {
  label: string;
  instructions: string;
}

export const builtinActions: readonly BuiltinAction[] = [
  {
    id: "fix_grammar",
    label: "Rewrite",
    hint: "Grammar, spelling, natural phrasing",
    shortcut: "Ctrl+1",
    instructions:
      "Fix grammar, spelling, punctuation, and phrasing. Preserve the user's meaning. Return only the revised clipboard-ready text.",
  },
  {
    id: "expand",
    label: "Expand",
    hint: "Add useful detail without changing intent",
    shortcut: "Ctrl+2",
    instructions:
      "Expand the text with useful detail while preserving the user's intent and voice. Return only the expanded text.",
  },
  {
    id: "summarize",
    label: "Summarize",
    hint: "Condense into a short summary",
    shortcut: "Ctrl+3",
    instructions:
      "Summarize the clipboard text into a concise, useful summary. Keep important names, dates, and decisions. Return only the summary.",
  },
  {
    id: "translate",
    label: "Translate",
    hint: "Use the configured target language",
    shortcut: "Ctrl+4",
    instructions:
      "Translate the clipboard text into the configured target language. Preserve formatting where practical. Return only the translation.",
  },
  {
    id: "clarify",
    label: "Clarify",
    hint: "Make the text easier to understand",
    shortcut: "Ctrl+5",
    instructions:
      "Rewrite the text so it is clearer and easier to understand. Preserve the meaning. Return only the clarified text.",
  },
  {
    id: "fact_check",
    label: "Fact Check",
    hint: "Flag claims that need verification",
    shortcut: "Ctrl+6",
    instructions:
      "Review the text for factual claims that should be verified. Do not invent facts. Return concise notes listing claims, confidence, and what to check.",
  },
  {
    id: "structure",
    label: "Structure",
    hint: "Headings, bullets, and clean order",
    shortcut: "Ctrl+7",
    instructions:
      "Restructure the text with clear headings, bullets, and logical order. Preserve all important information. Return only the structured text.",
  },
  {
    id: "action_items",
    label: "Action Items",
    hint: "Extract todos and follow-ups",
    shortcut: "Ctrl+8",
    instructions:
      "Extract concrete action items from the text. Include owners and deadlines when present. Return a concise checklist.",
  },
  {
    id: "shorten",
    label: "Shorten",
    hint: "Make it tighter and direct",
    shortcut: "Ctrl+9",
    instructions: "Shorten the text while preserving the core message and tone. Return only the shortened text.",
  },
  {
    id: "draft_reply",
    label: "Draft Reply",
    hint: "Turn context into a response",
    shortcut: "Ctrl+0",
    instructions:
      "Draft a polished reply based on the clipboard context. Be helpful, direct, and appropriate to the tone. Return only the reply.",
  },
  {
    id: "extract_text",
    label: "Extract Text",
    hint: "OCR for image clipboard items",
    shortcut: "",
    instructions: "Extract visible text from the image clipboard item. Return only the extracted text.",
  },
  {
    id: "describe_image",
    label: "Describe Image",
    hint: "Vision summary for image items",
    shortcut: "",
    instructions: "Describe the image clipboard item clearly and concisely. Return only the description.",
  },
  {
    id: "summarize_screenshot",
    label: "Summarize Screenshot",
    hint: "Explain screenshot contents",
    shortcut: "",
    instructions:
      "Summarize the screenshot, focusing on visible UI, text, status, and likely user action needed. Return only the summary.",
  },
];

export const imageActionIds: readonly string[] = ["extract_text", "describe_image", "summarize_screenshot"];

export function isImageAction(id: string): boolean {
  return imageActionIds.includes(id);
}

export const actionIcons: Readonly<Record<string, Icon>> = {
  fix_grammar: PencilSimpleIcon,
  expand: ArrowsOutSimpleIcon,
  summarize: TextAlignLeftIcon,
  translate: TranslateIcon,
  clarify: LightbulbIcon,
  fact_check: CheckCircleIcon,
  structure: ListBulletsIcon,
  action_items: ListChecksIcon,
  shorten: TextAaIcon,
  draft_reply: ChatCircleTextIcon,
  extract_text: TextTIcon,
  describe_image: ImageIcon,
  summarize_screenshot: MonitorPlayIcon,
};

export const defaultActionConfigs: Readonly<Record<string, ActionConfig>> = Object.fromEntries(
  builtinActions.map((a) => [a.id, { label: a.label, instructions: a.instructions }]),
);

export const defaultActionShortcuts: Readonly<Record<string, string>> = Object.fromEntries(
  builtinActions.filter((a) => a.shortcut !== "").map((a) => [a.id, a.shortcut]),
);

/** A stored text equal to the English default is shown in the UI language. */
export function localizedDefault(stored: string, englishDefault: string, translated: string): string {
  return stored === englishDefault ? translated : stored;
}

export interface ConfiguredAction extends BuiltinAction {
  Icon: Icon;
  imageOnly: boolean;
}

type Translate = (key: string) => string;

/** The action list a view shows and sends: user texts, or the UI language's defaults. */
export function configuredActions(stored: Readonly<Record<string, ActionConfig>>, t: Translate): ConfiguredAction[] {
  return builtinActions.map((action) => {
    const config = stored[action.id] ?? defaultActionConfigs[action.id];
    return {
      ...action,
      label: localizedDefault(config.label, action.label, t(`actions.${action.id}.label`)),
      hint: t(`actions.${action.id}.hint`),
      instructions: localizedDefault(config.instructions, action.instructions, t(`actions.${action.id}.instructions`)),
      Icon: actionIcons[action.id],
      imageOnly: isImageAction(action.id),
    };
  });
}
