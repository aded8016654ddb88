import { useCallback, useLayoutEffect, useRef, useState } from "react";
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
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismissableMenu(open, root, close);

  const active = uiLanguages.find((l) => l.code === current) ?? uiLanguages[0];
  const tip = t("panel.languageSelectorTip");

  useLayoutEffect(() => {
    if (!open) return undefined;
    // Written to the element itself: the stylesheet keeps the menu out of the flow, so it is measured at its
    // own width, and no stale placement can survive a later opening.
    const place = () => {
      const element = menu.current;
      const rect = button.current?.getBoundingClientRect();
      if (!element || !rect) return;
      Object.assign(element.style, { maxHeight: "", top: "", bottom: "", left: "" });
      const placement = placeLanguageMenu(
        rect,
        window.innerWidth,
        window.innerHeight,
        element.getBoundingClientRect().width,
        getComputedStyle(element).direction === "rtl",
      );
      Object.assign(element.style, {
        maxHeight: `${placement.maxHeight}px`,
        left: `${placement.left}px`,
        top: placement.top === undefined ? "auto" : `${placement.top}px`,
        bottom: placement.bottom === undefined ? "auto" : `${placement.bottom}px`,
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
        <div className="menu" role="menu" ref={menu}>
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
