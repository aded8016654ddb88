import type { Icon } from "../../catalogues/icons";
import { readStorage, storageKeys, writeStorage } from "../../settings/storage";
import {
  ClockCounterClockwiseIcon,
  InfoIcon,
  KeyboardIcon,
  LightningIcon,
  ProhibitIcon,
  SlidersHorizontalIcon,
  SparkleIcon,
} from "./icons";

/** Tab ids are fixed English strings, stored as they are. */
export const settingsTabs = ["AI", "Actions", "General", "Shortcut", "History", "Ignored Apps", "About"] as const;
export type SettingsTab = (typeof settingsTabs)[number];

export interface RailGroup {
  id: "ai" | "app" | "clipboard" | "about";
  /** Groups without a label stand after a separator. */
  labelled: boolean;
  tabs: readonly SettingsTab[];
}

export const railGroups: readonly RailGroup[] = [
  { id: "ai", labelled: true, tabs: ["AI", "Actions"] },
  { id: "app", labelled: true, tabs: ["General", "Shortcut"] },
  { id: "clipboard", labelled: true, tabs: ["History", "Ignored Apps"] },
  { id: "about", labelled: false, tabs: ["About"] },
];

export const tabIcons: Readonly<Record<SettingsTab, Icon>> = {
  AI: SparkleIcon,
  Actions: LightningIcon,
  General: SlidersHorizontalIcon,
  Shortcut: KeyboardIcon,
  History: ClockCounterClockwiseIcon,
  "Ignored Apps": ProhibitIcon,
  About: InfoIcon,
};

export function isSettingsTab(value: unknown): value is SettingsTab {
  return typeof value === "string" && (settingsTabs as readonly string[]).includes(value);
}

export function tabNameKey(tab: SettingsTab): string {
  return `settings.tabs.${tab}`;
}

/** The tab the main window starts with: the stored one when valid, else "General". */
export function initialSettingsTab(): SettingsTab {
  const stored = readStorage(storageKeys.lastSettingsTab);
  return isSettingsTab(stored) ? stored : "General";
}

export function storeLastSettingsTab(tab: SettingsTab): void {
  writeStorage(storageKeys.lastSettingsTab, tab);
}

/** The tab a rail key moves to, or undefined for keys the rail leaves alone. */
export function tabForKey(current: SettingsTab, key: string): SettingsTab | undefined {
  const index = settingsTabs.indexOf(current);
  const count = settingsTabs.length;
  switch (key) {
    case "ArrowDown":
      return settingsTabs[(index + 1) % count];
    case "ArrowUp":
      return settingsTabs[(index - 1 + count) % count];
    case "Home":
      return settingsTabs[0];
    case "End":
      return settingsTabs[count - 1];
    default:
      return undefined;
  }
}
