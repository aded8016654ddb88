import { useTranslation } from "react-i18next";
import { ArrowLeftIcon } from "@phosphor-icons/react/dist/csr/ArrowLeft";
import { translateTargets } from "../../catalogues/languages";

interface Props {
  className: string;
  /** The settings' target language, marked current. */
  current: string;
  /** "text" writes "(default)" after the current entry; "badge" adds a small badge. */
  defaultMark: "text" | "badge";
  onBack: () => void;
  onChoose: (language: string) => void;
}

/** The translate-language list that replaces the actions of a small window. */
export function TranslatePicker({ className, current, defaultMark, onBack, onChoose }: Props) {
  const { t } = useTranslation();
  const badge = t("overlay.inline.translateDefaultBadge");
  return (
    <div className={className}>
      <div>
        <button
          type="button"
          aria-label={t("overlay.inline.translateBackAriaLabel")}
          data-tip={t("overlay.inline.translateBackTip")}
          onClick={onBack}
        >
          <ArrowLeftIcon size={14} aria-hidden="true" />
        </button>
        <span>{t("overlay.inline.translateToHeader")}</span>
      </div>
      {translateTargets.map((language) => {
        const isCurrent = language === current;
        return (
          <button key={language} type="button" aria-current={isCurrent ? "true" : undefined} onClick={() => onChoose(language)}>
            {language}
            {isCurrent && defaultMark === "text" && ` (${badge})`}
            {isCurrent && defaultMark === "badge" && <small>{badge}</small>}
          </button>
        );
      })}
    </div>
  );
}
