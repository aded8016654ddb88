import { Fragment, useRef, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { CaretLeftIcon, CaretRightIcon } from "./icons";
import { railGroups, tabForKey, tabIcons, tabNameKey, type SettingsTab } from "./tabs";

export interface SettingsRailProps {
  active: SettingsTab;
  onSelect: (tab: SettingsTab) => void;
  collapsed: boolean;
  onToggleCollapsed: () => void;
}

export function SettingsRail({ active, onSelect, collapsed, onToggleCollapsed }: SettingsRailProps) {
  const { t } = useTranslation();
  const buttons = useRef(new Map<SettingsTab, HTMLButtonElement>());

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, tab: SettingsTab) => {
    const next = tabForKey(tab, event.key);
    if (!next) return;
    event.preventDefault();
    onSelect(next);
    buttons.current.get(next)?.focus();
  };

  const toggleLabel = collapsed ? t("settings.railExpand") : t("settings.railCollapse");
  return (
    <nav className={collapsed ? "settingsRail collapsed" : "settingsRail"}>
      <div role="tablist" aria-orientation="vertical" aria-label={t("settings.navAriaLabel")}>
        {railGroups.map((group) => (
          <Fragment key={group.id}>
            {!group.labelled && <hr aria-hidden="true" />}
            {group.labelled && !collapsed && <div className="settingsRailGroup">{t(`settings.groups.${group.id}`)}</div>}
            {group.tabs.map((tab) => {
              const Glyph = tabIcons[tab];
              const name = t(tabNameKey(tab));
              const selected = tab === active;
              return (
                <button
                  key={tab}
                  ref={(element) => {
                    if (element) buttons.current.set(tab, element);
                    else buttons.current.delete(tab);
                  }}
                  type="button"
                  role="tab"
                  aria-selected={selected}
                  aria-label={name}
                  tabIndex={selected ? 0 : -1}
                  className={selected ? "settingsRailItem active" : "settingsRailItem"}
                  data-tip={collapsed ? name : undefined}
                  onClick={() => onSelect(tab)}
                  onKeyDown={(event) => onKeyDown(event, tab)}
                >
                  <Glyph size={18} aria-hidden="true" />
                  {!collapsed && <span>{name}</span>}
                </button>
              );
            })}
          </Fragment>
        ))}
      </div>
      <button
        type="button"
        className="settingsRailToggle"
        aria-label={toggleLabel}
        data-tip={collapsed ? toggleLabel : undefined}
        onClick={onToggleCollapsed}
      >
        {collapsed ? <CaretRightIcon size={14} aria-hidden="true" /> : <CaretLeftIcon size={14} aria-hidden="true" />}
        {!collapsed && <span>{toggleLabel}</span>}
      </button>
    </nav>
  );
}
