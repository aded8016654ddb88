export interface Box {
  top: number;
  bottom: number;
  left: number;
}

export interface MenuPlacement {
  upwards: boolean;
  maxHeight: number;
  /** The menu's left edge relative to the anchor's, in whole pixels. */
  left: number;
}

const gap = 4;
const margin = 8;

/** Where the translate menu opens: the side with more room inside the panel, kept inside the viewport. */
export function translateMenuPlacement(
  anchor: Box,
  viewport: { width: number; height: number },
  bounds: { top: number; bottom: number },
  menuWidth: number,
): MenuPlacement {
  const below = Math.min(viewport.height - margin, bounds.bottom) - anchor.bottom - gap;
  const above = anchor.top - gap - Math.max(margin, bounds.top);
  const upwards = above > below;
  const maxHeight = Math.max(80, Math.min(280, Math.max(0, upwards ? above : below)));
  const viewportLeft = Math.min(Math.max(anchor.left, margin), viewport.width - menuWidth - margin);
  return { upwards, maxHeight, left: Math.round(viewportLeft - anchor.left) };
}
