import type { ComponentType } from "react";
import type { WindowKind } from "../shell/windowKind";
import { CaptureOverlayView } from "./capture/CaptureOverlayView";
import { InlineOverlayView } from "./overlay/InlineOverlayView";
import { ImagePaletteView } from "./palette/ImagePaletteView";
import { VoicePillView } from "./voice/VoicePillView";
import { MainWindowView } from "./main/MainWindowView";

/** The view each window mounts. */
export const views: Readonly<Record<WindowKind, ComponentType>> = {
  main: MainWindowView,
  overlay: InlineOverlayView,
  capture: CaptureOverlayView,
  "image-palette": ImagePaletteView,
  voice: VoicePillView,
};
