import type { ActionConfig } from "../../catalogues/actions";
import { sanitizeActionConfigs } from "../../settings/settings";

export interface ActionsExport {
  version: 1;
  exportedAt: string;
  actions: Record<string, ActionConfig>;
}

export function buildActionsExport(actions: Record<string, ActionConfig>, now: Date): { fileName: string; text: string } {
  const exportedAt = now.toISOString();
  const file: ActionsExport = { version: 1, exportedAt, actions };
  return { fileName: `tavimore-actions-${exportedAt.slice(0, 10)}.json`, text: JSON.stringify(file, null, 2) };
}

/** The import's outcome: the kept entries, or the status key of what is wrong with the text. */
export type ActionsImport = { entries: Record<string, ActionConfig> } | { errorKey: string };

export function parseActionsImport(text: string): ActionsImport {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { errorKey: "status.importFailedJson" };
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return { errorKey: "status.importFailedFormat" };
  const { version, actions } = parsed as { version?: unknown; actions?: unknown };
  if (version !== 1 || typeof actions !== "object" || actions === null || Array.isArray(actions)) {
    return { errorKey: "status.importFailedFormat" };
  }
  if (Object.keys(actions).length === 0) return { errorKey: "status.importFailedEmpty" };
  const entries = sanitizeActionConfigs(actions);
  if (Object.keys(entries).length === 0) return { errorKey: "status.importFailedFormat" };
  return { entries };
}

/** The instructions drafted without a provider; the back end's fallback writes the same text. */
export function instructionsTemplate(name: string, purpose: string): string {
  return [
    `You are the ${name} action in Bexona Tavimore.`,
    `Purpose: ${purpose}`,
    "Process the user's clipboard text as a standalone request. Preserve the user's intent unless the action explicitly asks you to transform it. Return only the final clipboard-ready output. Do not include explanations, prefaces, markdown fences, or commentary unless they are part of the requested output.",
  ].join("\n\n");
}
