import { invoke } from "../bridge";

export interface DialogFilter {
  name: string;
  extensions: string[];
  /** Content types the filter lets through too (a Linux program has no extension); GTK only. */
  mimeTypes?: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

/** The chosen path (paths when `multiple`), or null when the user cancels. */
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options: Object.freeze({ ...options }) });
}

export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options: Object.freeze({ ...options }) });
}

export async function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  await invoke("plugin:dialog|message", { message: text, ...options });
}

export async function ask(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|message", { message: text, buttons: "YesNo", ...options }).then(Boolean);
}

export async function confirm(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|message", { message: text, buttons: "OkCancel", ...options }).then(Boolean);
}
