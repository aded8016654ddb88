const gap = 4;
const margin = 8;
const minHeight = 120;
const maxHeight = 280;

export interface Rect {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface MenuPlacement {
  upwards: boolean;
  maxHeight: number;
  /** Offsets in viewport pixels. */
  top?: number;
  bottom?: number;
  left: number;
}

/**
 * Where the language menu opens beside its button, inside the window's margins: its right edge on the
 * button's right edge, or, right to left, its left edge on the button's left edge.
 */
export function placeLanguageMenu(
  button: Rect,
  windowWidth: number,
  windowHeight: number,
  menuWidth: number,
  rightToLeft = false,
): MenuPlacement {
  const below = windowHeight - margin - (button.bottom + gap);
  const above = button.top - gap - margin;
  const upwards = above > below;
  const room = Math.max(0, upwards ? above : below);
  const height = Math.min(maxHeight, Math.max(minHeight, room));
  const aligned = rightToLeft ? button.left : button.right - menuWidth;
  const left = Math.round(Math.min(Math.max(aligned, margin), windowWidth - menuWidth - margin));
  return upwards
    ? { upwards, maxHeight: height, bottom: windowHeight - (button.top - gap), left }
    : { upwards, maxHeight: height, top: button.bottom + gap, left };
}
