export const tooltipDelay = 400;
const gap = 8;
const edgeMargin = 8;
const pillWidth = 280;
const topThreshold = 32;

export interface TipRect {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export type Placement = "top" | "bottom";

/** Above the element when there is room for the pill, else below. */
export function choosePlacement(rect: Pick<TipRect, "top">): Placement {
  return rect.top >= topThreshold + gap ? "top" : "bottom";
}

export interface PillPosition {
  left: number;
  top?: number;
  bottom?: number;
}

/** The pill's horizontal centre (left) and its vertical edge, in viewport pixels. */
export function pillPosition(rect: TipRect, placement: Placement, viewportWidth: number, viewportHeight: number): PillPosition {
  const half = pillWidth / 2;
  let x = rect.left + rect.width / 2;
  if (x - half < edgeMargin) x = half + edgeMargin;
  else if (x + half > viewportWidth - edgeMargin) x = viewportWidth - half - edgeMargin;
  return placement === "top"
    ? { left: x, bottom: viewportHeight - rect.top + gap }
    : { left: x, top: rect.bottom + gap };
}
