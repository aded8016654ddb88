import { useCallback, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import { uiLanguages, uiLanguagesByEnglishName, type UiLanguage } from "../../catalogues/languages";
import { Flag } from "../../shared/Flag";
import { CheckIcon } from "./icons";
import { placeLanguageMenu } from "./menuPlacement";
import { useDismissableMenu } from "./useDismissableMenu";

export interface LanguageSelectorProps {
  current: string;
  onSelect: (code: string) => void;
}

function FlagOrCode({ language }: { language: UiLanguage }) {
  return language.flagCountry ? <Flag country={language.flagCountry} /> : <span>{language.code}</span>;
}

/** The top bar's language menu. */
export function LanguageSelector({ current, onSelect }: LanguageSelectorProps) {
  const { t, i18n } = useTranslation();
  const [open, setOpen] = useState(false);
  const [style, setStyle] = useState<CSSProperties>({});
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismissableMenu(open, root, close);

  const active = uiLanguages.find((l) => l.code === current) ?? uiLanguages[0];
  const tip = t("panel.languageSelectorTip");

  useLayoutEffect(() => {
    if (!open) return undefined;
    const place = () => {
      // measured without the previous placement
      if (menu.current) menu.current.style.cssText = "";
      const rect = button.current?.getBoundingClientRect();
      if (!rect) return;
      const width = menu.current?.getBoundingClientRect().width ?? 0;
      const placement = placeLanguageMenu(rect, window.innerWidth, window.innerHeight, width);
      setStyle({
        position: "fixed",
        maxHeight: placement.maxHeight,
        left: placement.left,
        top: placement.top ?? "auto",
        bottom: placement.bottom ?? "auto",
      });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [open]);

  return (
    <div className="languageSelector" ref={root}>
      <button
        ref={button}
        type="button"
        className="iconButton"
        aria-label={tip}
        data-tip={tip}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <FlagOrCode language={active} />
      </button>
      {open && (
        <div className="menu" role="menu" ref={menu} style={style}>
          {uiLanguagesByEnglishName(i18n.language).map((language) => {
            const isCurrent = language.code === active.code;
            return (
              <button
                key={language.code}
                type="button"
                role="menuitemradio"
                aria-checked={isCurrent}
                aria-current={isCurrent || undefined}
                onClick={() => {
                  setOpen(false);
                  onSelect(language.code);
                }}
              >
                <FlagOrCode language={language} />
                <span>{language.englishName}</span>
                <span dir="auto">{language.nativeName}</span>
                {isCurrent && <CheckIcon size={14} aria-hidden="true" />}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
