export interface ColorTheme {
  id: string;
  englishName: string;
  swatch: { background: string; primary: string; accent: string };
}

export const colorThemes: readonly ColorTheme[] = [
  { id: "ember", englishName: "Ember", swatch: { background: "#F8F5EF", primary: "#2F296A", accent: "#D97742" } },
  { id: "slate", englishName: "Slate", swatch: { background: "#F6F7F9", primary: "#334155", accent: "#2563EB" } },
  { id: "forest", englishName: "Forest", swatch: { background: "#F3F4ED", primary: "#2F6B3C", accent: "#C2703A" } },
  { id: "sunset", englishName: "Sunset", swatch: { background: "#FFF5EE", primary: "#A23457", accent: "#F07A35" } },
  { id: "midnight", englishName: "Midnight", swatch: { background: "#F4F6FB", primary: "#4F46E5", accent: "#0D9488" } },
  { id: "mono", englishName: "Mono Ink", swatch: { background: "#FFFFFF", primary: "#18181B", accent: "#DC2626" } },
];

export const colorThemeIds: readonly string[] = colorThemes.map((c) => c.id);

export const themeModes = ["light", "dark", "system"] as const;
export type ThemeMode = (typeof themeModes)[number];

export interface InlineActionIcon {
  id: string;
  labelKey: string;
  englishLabel: string;
}

export const inlineActionIcons: readonly InlineActionIcon[] = [
  { id: "orvel", labelKey: "settings.general.iconOrvel", englishLabel: "Orvel" },
  { id: "wand", labelKey: "settings.general.iconWand", englishLabel: "Magic wand" },
  { id: "sparkle", labelKey: "settings.general.iconSparkle", englishLabel: "Sparkle" },
  { id: "lightning", labelKey: "settings.general.iconLightning", englishLabel: "Lightning" },
  { id: "star", labelKey: "settings.general.iconStar", englishLabel: "Star" },
  { id: "robot", labelKey: "settings.general.iconRobot", englishLabel: "Robot" },
];

export const actionDisplayModes = [
  { id: "icon", labelKey: "actionDisplay.iconOnly" },
  { id: "label", labelKey: "actionDisplay.iconCaption" },
  { id: "shortcut", labelKey: "actionDisplay.iconCaptionShortcut" },
] as const;
export type ActionDisplay = (typeof actionDisplayModes)[number]["id"];

export const paletteActionDisplayModes = [
  { id: "label", labelKey: "actionDisplay.paletteLabels" },
  { id: "icon", labelKey: "actionDisplay.paletteIconsOnly" },
] as const;
export type PaletteActionDisplay = (typeof paletteActionDisplayModes)[number]["id"];
