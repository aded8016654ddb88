export interface Point {
  x: number;
  y: number;
}

/** The arguments of a region grab: logical pixels relative to the overlay window. */
export interface DragRect {
  logicalX: number;
  logicalY: number;
  logicalW: number;
  logicalH: number;
}

export function normalizeDragRect(a: Point, b: Point): DragRect {
  return {
    logicalX: Math.min(a.x, b.x),
    logicalY: Math.min(a.y, b.y),
    logicalW: Math.abs(b.x - a.x),
    logicalH: Math.abs(b.y - a.y),
  };
}
