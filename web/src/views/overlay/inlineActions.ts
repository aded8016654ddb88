import { inlineActionIcons, type PaletteActionDisplay } from "../../catalogues/appearance";
import { readStorage, storageKeys, writeStorage } from "../../settings/storage";

/** The text actions the palette offers, in display order. */
export const inlineTextActions: readonly string[] = [
  "fix_grammar",
  "expand",
  "summarize",
  "translate",
  "clarify",
  "fact_check",
  "structure",
  "action_items",
  "shorten",
  "draft_reply",
];

export const defaultInlineFavorites: readonly string[] = ["fix_grammar", "summarize", "shorten"];
const favoriteCount = 3;

export function isInlineIconId(value: unknown): value is string {
  return typeof value === "string" && inlineActionIcons.some((icon) => icon.id === value);
}

function storedFavorites(): string[] | undefined {
  const raw = readStorage(storageKeys.inlineFavorites);
  if (raw === null) return undefined;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed) || !parsed.every((id) => typeof id === "string")) return undefined;
    return parsed;
  } catch {
    return undefined;
  }
}

/** Three favourite action ids; broken or short lists are mended with the defaults. */
export function loadInlineFavorites(): string[] {
  const stored = storedFavorites();
  if (!stored) return [...defaultInlineFavorites];
  const kept: string[] = [];
  for (const id of stored) if (inlineTextActions.includes(id) && !kept.includes(id)) kept.push(id);
  const favorites = kept.slice(0, favoriteCount);
  for (const id of defaultInlineFavorites) if (favorites.length < favoriteCount && !favorites.includes(id)) favorites.push(id);
  return favorites;
}

/** Moves a successfully run action to the front of the favourites. */
export function recordInlineFavorite(id: string): void {
  if (!inlineTextActions.includes(id)) return;
  const next = [id, ...loadInlineFavorites().filter((f) => f !== id)].slice(0, favoriteCount);
  writeStorage(storageKeys.inlineFavorites, JSON.stringify(next));
}

/** Favourites first, then the other actions in table order. */
export function allInlineActions(favorites: readonly string[]): string[] {
  return [...favorites, ...inlineTextActions.filter((id) => !favorites.includes(id))];
}

/** Clipboard text replaces the field only when it changed and the user has not typed. */
export function shouldAdoptClipboardText(next: string, lastPolled: string, edited: boolean): boolean {
  return next !== lastPolled && !edited;
}

export const iconBox = 52;
const hoverRadius = 16;
const hoverSlack = 2;

/** The icon's anchor in physical pixels, kept where a 52 px icon still fits on the screen. */
export function clampIconPoint(
  x: number,
  y: number,
  screen: { availWidth: number; availHeight: number },
  devicePixelRatio: number | undefined,
): { x: number; y: number } {
  const r = devicePixelRatio && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const maxX = Math.max(0, Math.round((screen.availWidth - iconBox) * r));
  const maxY = Math.max(0, Math.round((screen.availHeight - iconBox) * r));
  return { x: Math.round(Math.min(Math.max(x, 0), maxX)), y: Math.round(Math.min(Math.max(y, 0), maxY)) };
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Hovered stays while inside the box widened by 2 px; it starts within 16 px of the centre. */
export function hoverTest(hovered: boolean, x: number, y: number, box: Box): boolean {
  if (hovered) {
    return (
      x >= box.left - hoverSlack &&
      x <= box.left + box.width + hoverSlack &&
      y >= box.top - hoverSlack &&
      y <= box.top + box.height + hoverSlack
    );
  }
  return Math.hypot(x - (box.left + box.width / 2), y - (box.top + box.height / 2)) <= hoverRadius;
}

export const paletteWindowWidth = 432;
const paletteMargin = 32;

export interface PaletteLayout {
  view: "palette" | "result";
  pickerOpen: boolean;
  textBlank: boolean;
  sensitive: boolean;
  /** No provider could answer: a note and the way to Settings → AI stand where the actions would. */
  providerMissing: boolean;
  compact: boolean;
  expanded: boolean;
  display: PaletteActionDisplay;
}

/** The window height for what the palette shows; the first matching row wins. */
export function paletteWindowHeight(layout: PaletteLayout): number {
  let h = 393;
  if (layout.view === "palette" && layout.pickerOpen && !layout.textBlank) h = 395;
  else if (layout.view === "result") h = 330;
  else if (layout.sensitive) h = 200;
  else if (layout.providerMissing) h = 300;
  else if (layout.compact && !layout.expanded) h = 257;
  else if (layout.display === "icon") h = 292;
  return h + paletteMargin;
}
