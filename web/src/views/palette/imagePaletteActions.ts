/** The palette's three image actions, in display order. */
export const imagePaletteActions = [
  { id: "extract_text", labelKey: "overlay.imagePalette.extractTextLabel", hintKey: "overlay.imagePalette.extractTextHint" },
  { id: "describe_image", labelKey: "overlay.imagePalette.describeImageLabel", hintKey: "overlay.imagePalette.describeImageHint" },
  {
    id: "summarize_screenshot",
    labelKey: "overlay.imagePalette.summarizeScreenshotLabel",
    hintKey: "overlay.imagePalette.summarizeScreenshotHint",
  },
] as const;

const keylessImageProviders: readonly string[] = ["managed", "ollama"];

/** Managed and Ollama need no key; OpenAI needs a stored one; the others have no image support. */
export function imageActionsEnabled(provider: string, keyStored: boolean): boolean {
  return keylessImageProviders.includes(provider) || keyStored;
}

export const imagePaletteWidth = 340;

interface BoxStyle {
  borderTopWidth: string;
  borderBottomWidth: string;
  marginTop: string;
  marginBottom: string;
}

/** The window height that shows the whole card: its content, borders and margins. */
export function imagePaletteHeight(scrollHeight: number, style: BoxStyle): number {
  const px = (value: string) => Number.parseFloat(value) || 0;
  return Math.ceil(
    scrollHeight + px(style.borderTopWidth) + px(style.borderBottomWidth) + px(style.marginTop) + px(style.marginBottom),
  );
}
