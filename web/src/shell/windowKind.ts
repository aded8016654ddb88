export type WindowKind = "main" | "overlay" | "capture" | "image-palette" | "voice";

const bodyClasses: Readonly<Record<WindowKind, string | undefined>> = {
  main: undefined,
  overlay: "overlay-body",
  capture: "capture-body",
  "image-palette": "image-palette-body",
  voice: "voice-pill-body",
};

/** The view a page shows, from its address's `window` parameter; anything unknown is the main window. */
export function windowKindFromSearch(search: string): WindowKind {
  const value = new URLSearchParams(search).get("window");
  for (const kind of ["voice", "image-palette", "capture", "overlay"] as const) if (value === kind) return kind;
  return "main";
}

export function bodyClassFor(kind: WindowKind): string | undefined {
  return bodyClasses[kind];
}
