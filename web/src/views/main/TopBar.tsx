import { forwardRef, type ReactNode, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { Logo } from "../../brand/Logo";
import { GearIcon, MoonIcon, SunIcon } from "./icons";

export interface TopBarProps {
  settingsShown: boolean;
  effectiveTheme: string;
  onToggleTheme: () => void;
  onToggleSettings: () => void;
  settingsButtonRef?: RefObject<HTMLButtonElement | null>;
  /** The account control and the language selector, left of the theme toggle. */
  children?: ReactNode;
}

export const TopBar = forwardRef<HTMLElement, TopBarProps>(function TopBar(props, ref) {
  const { t } = useTranslation();
  const dark = props.effectiveTheme === "dark";
  const themeTip = dark ? t("panel.toLightTip") : t("panel.toDarkTip");
  return (
    <header ref={ref} className={props.settingsShown ? "topbar settingsActive" : "topbar"} data-tour-anchor="topbar">
      <Logo variant="compact" tagline={t("panel.tagline")} ariaLabel={t("common.appName")} />
      {props.settingsShown && <h1 className="topbarTitle">{t("settings.appTitle")}</h1>}
      <div className="topbarActions">
        {props.children}
        <button type="button" className="iconButton" aria-label={themeTip} data-tip={themeTip} onClick={props.onToggleTheme}>
          {dark ? <SunIcon /> : <MoonIcon />}
        </button>
        <button
          ref={props.settingsButtonRef}
          type="button"
          className={props.settingsShown ? "iconButton active" : "iconButton"}
          aria-label={t("panel.settingsTip")}
          data-tip={t("panel.settingsTip")}
          aria-pressed={props.settingsShown}
          data-tour-anchor="settings-button"
          onClick={props.onToggleSettings}
        >
          <GearIcon />
        </button>
      </div>
    </header>
  );
});
