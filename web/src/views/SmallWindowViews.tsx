import { useTranslation } from "react-i18next";
import { BrandMark } from "../brand/BrandMark";

function ViewCard({ labelKey }: { labelKey: string }) {
  const { t } = useTranslation();
  return (
    <div className="viewCard" role="dialog" aria-label={t(labelKey)}>
      <BrandMark size={32} />
      <span>{t(labelKey)}</span>
    </div>
  );
}

export function InlineOverlayView() {
  return <ViewCard labelKey="overlay.inline.dialogAriaLabel" />;
}
