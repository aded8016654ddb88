import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import type { SettingsTab } from "../settings/tabs";

/** What the main window hands its settings view. */
export interface SettingsViewProps {
  settingsTab: SettingsTab;
  onSelectTab: (tab: SettingsTab) => void;
  onClose: () => void;
  onSave: () => void;
  railCollapsed: boolean;
  onToggleRail: () => void;
  updateBanner: ReactNode;
  panelProps: Record<string, unknown>;
}

// The settings view loads on first use, which keeps it out of the main window's first load.
// An empty match (the view not built yet) leaves the slot empty.
const modules = import.meta.glob<{ SettingsView: ComponentType<SettingsViewProps> }>("../settings/SettingsView.tsx");
const load = Object.values(modules)[0];
const LazySettingsView = load ? lazy(() => load().then((module) => ({ default: module.SettingsView }))) : undefined;

export function SettingsViewSlot(props: SettingsViewProps) {
  if (!LazySettingsView) return <section className="settingsView" data-slot="settings-view" />;
  return (
    <Suspense fallback={null}>
      <LazySettingsView {...props} />
    </Suspense>
  );
}
