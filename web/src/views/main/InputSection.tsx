import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText, inDesktopShell, invoke } from "../../bridge";
import type { AppSettings } from "../../settings/types";
import { writeWebClipboard } from "../../shared/clipboard";
import { CaretDownIcon, CaretUpIcon, CheckCircleIcon, CopyIcon, InfoIcon } from "./icons";

const copiedMarkMs = 1200;

export interface InputSectionProps {
  settings: AppSettings;
  /** The panel's copy of the text (it may trail typing in a long text by a pause). */
  input: string;
  readInput: () => string;
  attachArea: (element: HTMLTextAreaElement | null) => void;
  sensitive: boolean;
  imagePreviewShown: boolean;
  textSectionExpanded: boolean;
  setTextSectionExpanded: (expanded: boolean) => void;
  elevatedApp: string | undefined;
  acknowledgeElevatedApp: () => void;
  lastClipboardRef: { current: string };
  setStatus: (text: string) => void;
}

export function InputSection(props: InputSectionProps) {
  const { settings, input, sensitive, imagePreviewShown, textSectionExpanded, setStatus } = props;
  const { t } = useTranslation();
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const copyInput = async () => {
    const input = props.readInput();
    props.lastClipboardRef.current = input;
    try {
      if (inDesktopShell) {
        await invoke("write_clipboard", { text: input });
        if (settings.clipboardClearSeconds > 0) invoke("note_clipboard_copy").catch(() => {});
      } else {
        await writeWebClipboard(input);
      }
      setStatus(t("status.copied"));
      setCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(false), copiedMarkMs);
    } catch (error) {
      setStatus(t("status.genericError", { detail: errorText(error) }));
    }
  };

  const expanded = !imagePreviewShown || textSectionExpanded;
  return (
    <div className="inputSection">
      {imagePreviewShown && (
        <button
          type="button"
          className="textSectionToggle"
          aria-expanded={textSectionExpanded}
          onClick={() => props.setTextSectionExpanded(!textSectionExpanded)}
        >
          {t("panel.textActions")}
          {textSectionExpanded ? <CaretUpIcon /> : <CaretDownIcon />}
        </button>
      )}
      {expanded && (
        <>
          <div className="inputWrap">
            <textarea
              ref={props.attachArea}
              dir="auto"
              autoComplete="off"
              placeholder={t("panel.textPlaceholder")}
            />
            {/\S/.test(input) && (
              <button
                type="button"
                className="inputCopy iconButton"
                aria-label={t("panel.copyInputLabel")}
                data-tip={t("panel.copyInputTip")}
                onClick={() => void copyInput()}
              >
                {copied ? <CheckCircleIcon weight="fill" /> : <CopyIcon />}
              </button>
            )}
          </div>
          {sensitive && <div className="warning">{t("panel.sensitiveWarning")}</div>}
          {props.elevatedApp !== undefined && (
            <div className="banner" role="status">
              <InfoIcon />
              <span>{t("panel.uacWarning", { app: props.elevatedApp, shortcut: settings.inlineShortcut || "Alt+Shift+V" })}</span>
              <button type="button" className="linkButton" onClick={props.acknowledgeElevatedApp}>
                {t("panel.gotIt")}
              </button>
            </div>
          )}
        </>
      )}
    </div>
  );
}
