import { useTranslation } from "react-i18next";
import { paletteActionDisplayModes, type PaletteActionDisplay } from "../catalogues/appearance";
import { storePaletteActionDisplay } from "../settings/settings";

interface Props {
  value: PaletteActionDisplay;
  /** Updates the window's own settings copy; the stored field is written here. */
  onChange: (mode: PaletteActionDisplay) => void;
}

/** Labels / icons switch of the small windows' headers; not part of the drag region. */
export function PaletteDensitySwitch({ value, onChange }: Props) {
  const { t } = useTranslation();
  return (
    <div
      className="paletteDensitySeg"
      role="group"
      aria-label={t("actionDisplay.groupAriaLabel")}
      data-no-drag=""
      onPointerDown={(e) => e.stopPropagation()}
    >
      {paletteActionDisplayModes.map((mode) => (
        <button
          key={mode.id}
          type="button"
          aria-pressed={value === mode.id}
          aria-label={t(mode.labelKey)}
          data-tip={t(mode.labelKey)}
          onClick={() => {
            storePaletteActionDisplay(mode.id);
            onChange(mode.id);
          }}
        >
          <span className="densityGlyph" aria-hidden="true">
            <span className="dg-sq" />
            {mode.id === "label" && <span className="dg-bar" />}
          </span>
        </button>
      ))}
    </div>
  );
}
