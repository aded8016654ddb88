import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { QuestionIcon, ShieldCheckIcon } from "./icons";

// The building blocks every settings pane is made of.

export function SettingsHeader({ title }: { title: string }) {
  return <h2>{title}</h2>;
}

interface SectionProps {
  label?: string;
  action?: ReactNode;
  variant?: "wide";
  children?: ReactNode;
  [dataAttribute: `data-${string}`]: string | undefined;
}

export function SettingsSection({ label, action, variant, children, ...data }: SectionProps) {
  return (
    <section className={variant === "wide" ? "settingsSection wide" : "settingsSection"} aria-label={label} {...data}>
      {(label || action) && (
        <div className="settingsSectionHeader field">
          {label && <strong>{label}</strong>}
          {action}
        </div>
      )}
      {children}
    </section>
  );
}

export function SettingsGrid({ children }: { children: ReactNode }) {
  return <div className="settingsGrid">{children}</div>;
}

export function SettingRow({ title, note, children }: { title: string; note?: string; children?: ReactNode }) {
  return (
    <div className="settingRow">
      <span>
        <strong>{title}</strong>
        {note && (
          <button type="button" className="iconButton helpButton" aria-label={note} data-tip={note}>
            <QuestionIcon size={14} />
          </button>
        )}
      </span>
      {children}
    </div>
  );
}

interface ToggleProps {
  on: boolean;
  onClick: () => void;
  disabled?: boolean;
  label?: string;
}

export function ToggleSwitch({ on, onClick, disabled, label }: ToggleProps) {
  return (
    <button
      type="button"
      className={on ? "switch on" : "switch"}
      aria-pressed={on}
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
    />
  );
}

export function StatTile({ value, label }: { value: string; label: string }) {
  return (
    <div className="statTile">
      <strong className="figure">{value}</strong>
      <span>{label}</span>
    </div>
  );
}

export function SecurityNote() {
  const { t } = useTranslation();
  return (
    <div className="securityNote">
      <ShieldCheckIcon size={18} aria-hidden="true" style={{ flex: "none" }} />
      <div>
        <strong dir="auto">{t("settings.securityNote.title")}</strong>
        <p dir="auto">{t("settings.securityNote.body")}</p>
      </div>
    </div>
  );
}
