import { useTranslation } from "react-i18next";
import { Logo } from "../brand/Logo";
import { MoonIcon, SunIcon } from "../catalogues/icons";
import { useSettingsStore } from "../settings/useSettingsStore";
import { oppositeTheme } from "../theme/theme";
import { useTheme } from "../theme/useTheme";

/** The main window's frame: top bar, panel and footer. The panel's content lands with its own work. */
export function MainWindowView() {
  const { t } = useTranslation();
  const { settings, updateSettings } = useSettingsStore();
  const { effectiveTheme, setThemeSetting } = useTheme(settings.theme, settings.colorTheme, updateSettings);
  const themeTip = effectiveTheme === "dark" ? t("panel.toLightTip") : t("panel.toDarkTip");
  return (
    <div className="shell" data-density="compact">
      <header className="topbar" data-tour-anchor="topbar">
        <Logo variant="compact" tagline={t("panel.tagline")} />
        <button
          type="button"
          className="iconButton"
          aria-label={themeTip}
          data-tip={themeTip}
          onClick={() => setThemeSetting(oppositeTheme(effectiveTheme))}
        >
          {effectiveTheme === "dark" ? <SunIcon /> : <MoonIcon />}
        </button>
      </header>
      <main className="panel">
        <div className="panelContent" />
      </main>
      <footer className="footer" role="status">
        {t("status.ready")}
      </footer>
    </div>
  );
}
