import { useTranslation } from "react-i18next";

export interface WelcomeSignInBannerProps {
  visible: boolean;
  onSignIn: () => void;
  onDismiss: () => void;
}

export function WelcomeSignInBanner({ visible, onSignIn, onDismiss }: WelcomeSignInBannerProps) {
  const { t } = useTranslation();
  if (!visible) return null;
  return (
    <div className="banner signInBanner" role="status">
      <span>{t("signIn.bannerTitle")}</span>
      <button type="button" className="primary" onClick={onSignIn}>
        {t("signIn.cta")}
      </button>
      <button type="button" className="iconButton" aria-label={t("signIn.dismiss")} onClick={onDismiss}>
        ✕
      </button>
    </div>
  );
}
