import { useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { usePlatform } from "../../brand/platform";
import { comboFromKeyEvent, displayCombo } from "./shortcutCombo";

interface Props {
  value: string;
  onChange: (accelerator: string) => void;
  placeholder?: string;
  label?: string;
}

/** A read-only field that turns the next Ctrl or Meta combination into accelerator text. */
export function ShortcutInput({ value, onChange, placeholder, label }: Props) {
  const { t } = useTranslation();
  const { isMacOS } = usePlatform();
  const [recording, setRecording] = useState(false);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Tab and Shift+Tab leave the field, or a keyboard alone could never get out of it
    if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) return;
    // the key still bubbles to the window's own handling (Escape hides it)
    event.preventDefault();
    if (event.key === "Escape") {
      setRecording(false);
      event.currentTarget.blur();
      return;
    }
    if (event.key === "Backspace" && !event.ctrlKey && !event.altKey && !event.metaKey) {
      onChange("");
      return;
    }
    if (!event.ctrlKey && !event.metaKey) return;
    const combo = comboFromKeyEvent(event);
    if (combo) onChange(combo);
  };

  return (
    <input
      type="text"
      readOnly
      className="shortcutInput control"
      aria-label={label}
      value={recording && value === "" ? "" : displayCombo(value, isMacOS)}
      placeholder={
        recording
          ? t("settings.shortcut.inputPlaceholderRecording")
          : (placeholder ?? t("settings.shortcut.inputPlaceholderIdle"))
      }
      onFocus={() => setRecording(true)}
      onBlur={() => setRecording(false)}
      onKeyDown={onKeyDown}
    />
  );
}
