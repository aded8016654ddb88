import { forwardRef, memo } from "react";
import { useTranslation } from "react-i18next";
import { resultWordCount } from "./panelRules";

/** The main window's one status line, with the result's word count beside it. */
export const StatusFooter = memo(
  forwardRef<HTMLElement, { status: string; result: string }>(function StatusFooter({ status, result }, ref) {
  const { t } = useTranslation();
  const words = resultWordCount(result);
  return (
    <footer ref={ref} className="footer">
      <span className="footerStatus" role="status" dir="auto">
        {status}
      </span>
      {words > 0 && (
        <span className="footerWordCount" dir="auto">
          {t("panel.wordCount", { count: words })}
        </span>
      )}
    </footer>
  );
}),
);
