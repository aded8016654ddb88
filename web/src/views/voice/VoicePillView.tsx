import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeftIcon } from "@phosphor-icons/react/dist/csr/ArrowLeft";
import { CaretDownIcon } from "@phosphor-icons/react/dist/csr/CaretDown";
import { CheckCircleIcon } from "@phosphor-icons/react/dist/csr/CheckCircle";
import { CopyIcon } from "@phosphor-icons/react/dist/csr/Copy";
import { MicrophoneIcon } from "@phosphor-icons/react/dist/csr/Microphone";
import { PauseIcon } from "@phosphor-icons/react/dist/csr/Pause";
import { PlayIcon } from "@phosphor-icons/react/dist/csr/Play";
import { PlusIcon } from "@phosphor-icons/react/dist/csr/Plus";
import { StopIcon } from "@phosphor-icons/react/dist/csr/Stop";
import { XIcon } from "@phosphor-icons/react/dist/csr/X";
import { BrandMark } from "../../brand/BrandMark";
import { currentWindow, inDesktopShell, invoke, listen, type UnlistenFn } from "../../bridge";
import { actionIcons } from "../../catalogues/actions";
import { PaletteDensitySwitch } from "../../shared/PaletteDensitySwitch";
import { providerChosen, providerList, supportsVoice } from "../../shared/providers";
import { useManagedDeployment } from "../../shared/useManagedDeployment";
import { warmManagedIfDue } from "../../shared/warmManaged";
import { hideOwnWindow, startWindowDrag, useEscapeKey } from "../../shared/windowChrome";
import { TranslatePicker } from "../overlay/TranslatePicker";
import { useVoiceNote, type VoiceNote } from "./useVoiceNote";
import { catalogueText, formatClock, voiceLimitSeconds, voiceActionEntry, voicePillSize } from "./voicePhase";

const waveBars = Array.from({ length: 14 }, (_, i) => i);

export function VoicePillView() {
  const { t } = useTranslation();
  const note = useVoiceNote();
  // Without a managed deployment the managed default names no provider and cannot record.
  const managedDeployment = useManagedDeployment();
  const [collapsed, setCollapsed] = useState(false);
  const pillRef = useRef<HTMLDivElement>(null);
  const { resetVoiceNote, send, cancelRecording, reloadSettings } = note;

  const expand = useCallback(() => {
    resetVoiceNote();
    send("RESET");
    setCollapsed(false);
  }, [resetVoiceNote, send]);

  const minimise = useCallback(() => {
    cancelRecording();
    resetVoiceNote();
    send("RESET");
    setCollapsed(true);
  }, [cancelRecording, resetVoiceNote, send]);

  const dismiss = useCallback(() => {
    cancelRecording();
    void hideOwnWindow();
    resetVoiceNote();
    send("RESET");
    setCollapsed(false);
  }, [cancelRecording, resetVoiceNote, send]);

  // Handlers see the current form, not the one of the render that installed them.
  const collapsedRef = useRef(collapsed);
  collapsedRef.current = collapsed;

  useEffect(() => {
    if (!inDesktopShell) return;
    const target = { target: currentWindow.label };
    const offs: Promise<UnlistenFn>[] = [
      listen("voice-summon", () => {
        cancelRecording();
        warmManagedIfDue(reloadSettings().provider);
        expand();
      }, target),
      listen("voice-expand", () => {
        warmManagedIfDue(reloadSettings().provider);
        if (collapsedRef.current) expand();
      }, target),
    ];
    return () => {
      for (const off of offs) off.then((f) => f(), () => {});
    };
  }, [cancelRecording, expand, reloadSettings]);

  useEscapeKey(() => {
    if (note.pickerOpen) note.setPickerOpen(false);
    else if (collapsedRef.current) dismiss();
    else minimise();
  });

  const measure = useCallback(() => {
    const pill = pillRef.current;
    if (!pill || !inDesktopShell) return;
    let naturalWidth = 0;
    if (collapsedRef.current) {
      const { width, maxWidth } = pill.style;
      pill.style.width = "max-content";
      pill.style.maxWidth = "none";
      naturalWidth = pill.getBoundingClientRect().width;
      pill.style.width = width;
      pill.style.maxWidth = maxWidth;
    }
    const size = voicePillSize(collapsedRef.current, naturalWidth, pill.scrollHeight);
    invoke("voice_set_size", size).catch(() => {});
  }, []);

  useLayoutEffect(() => {
    const frame = requestAnimationFrame(measure);
    return () => cancelAnimationFrame(frame);
  }, [measure, collapsed, note.phase, note.settings.paletteActionDisplay, note.resultText, note.pickerOpen]);

  useEffect(() => {
    const pill = pillRef.current;
    if (!pill || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(pill);
    return () => observer.disconnect();
  }, [measure, collapsed]);

  if (collapsed) {
    return (
      <div className="voicePillCollapsed" role="dialog" aria-label={t("voice.title")} ref={pillRef} onPointerDown={startWindowDrag}>
        <button
          type="button"
          className="voicePillCollapsedBody"
          aria-label={t("voice.recordButton")}
          title={t("voice.recordButton")}
          onClick={() => {
            reloadSettings();
            expand();
          }}
        >
          <span className="voicePillMic">
            <MicrophoneIcon size={18} weight="fill" aria-hidden="true" />
          </span>
          <span>{t("voice.recordButton")}</span>
        </button>
        <button
          type="button"
          className="voicePillCollapsedClose"
          aria-label={t("overlay.imagePalette.closeAriaLabel")}
          title={t("overlay.imagePalette.closeAriaLabel")}
          onClick={dismiss}
        >
          <XIcon size={13} aria-hidden="true" />
        </button>
      </div>
    );
  }

  const provider = note.settings.provider;
  const providerLabel = providerList.find((p) => p.id === provider)?.label ?? provider;

  return (
    <div className="voicePill" role="dialog" aria-label={t("voice.title")} ref={pillRef}>
      <div className="voicePillHeader" data-drag-region="" onPointerDown={startWindowDrag}>
        <BrandMark size={18} />
        <span>{t("voice.title")}</span>
        {note.phase === "result" && (
          <PaletteDensitySwitch
            value={note.settings.paletteActionDisplay}
            onChange={(mode) => note.setSettings((s) => ({ ...s, paletteActionDisplay: mode }))}
          />
        )}
        {providerChosen(provider, managedDeployment) && <span className="providerBadge">{providerLabel}</span>}
        <button type="button" className="voicePillClose" aria-label={t("overlay.imagePalette.closeAriaLabel")} onClick={minimise}>
          <XIcon size={15} aria-hidden="true" />
        </button>
      </div>
      <div className="voicePillBody">
        <VoiceBody note={note} managedDeployment={managedDeployment} />
      </div>
      <button
        type="button"
        className="voicePillMinimize"
        aria-label={t("voice.minimize")}
        title={t("voice.minimize")}
        onClick={minimise}
      >
        <CaretDownIcon size={13} aria-hidden="true" />
        <span>{t("voice.minimize")}</span>
      </button>
    </div>
  );
}

function ErrorLine({ text }: { text: string | null }) {
  if (text === null) return null;
  return (
    <p className="voiceTranscribeError" role="alert">
      {text}
    </p>
  );
}

function VoiceBody({ note, managedDeployment }: { note: VoiceNote; managedDeployment: boolean | undefined }) {
  const { t } = useTranslation();
  switch (note.phase) {
    case "idle":
      return (
        <>
          {supportsVoice(note.settings.provider, managedDeployment) ? (
            <>
              <button type="button" className="voiceRecordBtn" aria-label={t("voice.recordButton")} onClick={() => void note.record()}>
                <MicrophoneIcon size={30} weight="fill" aria-hidden="true" />
              </button>
              <span>{t("voice.tapToRecord")}</span>
            </>
          ) : (
            <p>{t(managedDeployment === false ? "voice.needsOpenAi" : "voice.needsProvider")}</p>
          )}
          <ErrorLine text={note.error} />
        </>
      );
    case "recording":
    case "paused": {
      const paused = note.phase === "paused";
      const percent = Math.min(100, (note.elapsed / voiceLimitSeconds) * 100);
      return (
        <>
          <div>
            <span className={paused ? "voicePulse paused" : "voicePulse"} aria-hidden="true" />
            <span>{t(paused ? "voice.paused" : "voice.recording")}</span>
            <span className="voiceTimer" aria-hidden="true">
              {formatClock(note.elapsed)}
            </span>
          </div>
          <div className={paused ? "voiceWave paused" : "voiceWave"} aria-hidden="true">
            {waveBars.map((i) => (
              <span key={i} style={{ animationDelay: `${(i * 0.06).toFixed(2)}s` }} />
            ))}
          </div>
          <div
            className="voiceProgress"
            role="progressbar"
            aria-label={t("voice.progressAriaLabel")}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(percent)}
          >
            <span style={{ width: `${percent}%` }} />
          </div>
          <div>
            {paused ? (
              <button type="button" onClick={note.resume}>
                <PlayIcon size={14} aria-hidden="true" />
                {t("voice.resume")}
              </button>
            ) : (
              <button type="button" onClick={note.pause}>
                <PauseIcon size={14} aria-hidden="true" />
                {t("voice.pause")}
              </button>
            )}
            <button type="button" className="voiceStop" onClick={note.stop}>
              <StopIcon size={14} aria-hidden="true" />
              {t("voice.stop")}
            </button>
          </div>
        </>
      );
    }
    case "review":
      return (
        <>
          <div>
            <button
              type="button"
              className="voicePlayBtn"
              aria-label={t(note.playing ? "voice.pausePlayback" : "voice.playClip")}
              onClick={note.togglePlayback}
            >
              {note.playing ? <PauseIcon size={14} aria-hidden="true" /> : <PlayIcon size={14} aria-hidden="true" />}
            </button>
            <span className="voiceTimer">{formatClock(note.clip?.durationSecs ?? 0)}</span>
          </div>
          <ErrorLine text={note.error} />
          <div>
            <button type="button" onClick={note.startNew}>
              {t("voice.reRecord")}
            </button>
            <button
              type="button"
              className="primary"
              disabled={inDesktopShell && note.clip === null}
              onClick={() => void note.transcribe()}
            >
              {t("voice.transcribe")}
            </button>
          </div>
        </>
      );
    case "transcribing":
      return (
        <div>
          <span className="voiceSpinner" aria-hidden="true" />
          <span>{t("voice.transcribing")}</span>
        </div>
      );
    case "result":
      return <VoiceResult note={note} />;
  }
}

function VoiceResult({ note }: { note: VoiceNote }) {
  const { t } = useTranslation();
  const density = note.settings.paletteActionDisplay;
  let heading = t("voice.transcriptReady");
  if (note.lastAction) {
    heading = catalogueText(t, voiceActionEntry(note.lastAction), "label");
    if (note.lastAction === "translate" && note.translateLanguage) heading = `${heading} · ${note.translateLanguage}`;
  }
  const RewriteIcon = actionIcons.fix_grammar;
  const TranslateIcon = actionIcons.translate;
  const copyText = t(note.copied ? "status.copied" : "panel.copy");
  return (
    <>
      <div>
        <CheckCircleIcon size={16} weight="fill" aria-hidden="true" />
        <h2>{heading}</h2>
        {note.busy && <span className="voiceSpinner" aria-hidden="true" />}
      </div>
      <div className="voiceResultBox" dir="auto" style={{ whiteSpace: "pre-wrap" }}>
        {note.resultText}
      </div>
      <ErrorLine text={note.actionError} />
      {note.pickerOpen ? (
        <TranslatePicker
          className="voiceTranslatePicker"
          current={note.settings.translateTo}
          defaultMark="badge"
          onBack={() => note.setPickerOpen(false)}
          onChoose={(language) => {
            note.setPickerOpen(false);
            void note.runAction("translate", language);
          }}
        />
      ) : (
        <div className="voiceResultActions" data-density={density}>
          <button
            type="button"
            className="primary"
            aria-label={copyText}
            title={copyText}
            disabled={note.busy}
            onClick={() => void note.copy()}
          >
            <CopyIcon size={14} aria-hidden="true" />
            <span className="actionLabel">{copyText}</span>
          </button>
          <button type="button" aria-label={catalogueText(t, "fix_grammar", "label")} disabled={note.busy} onClick={() => void note.runAction("rewrite")}>
            <RewriteIcon size={14} aria-hidden="true" />
            <span className="actionLabel">{catalogueText(t, "fix_grammar", "label")}</span>
          </button>
          <span className="actionChipSplit">
            <button type="button" aria-label={catalogueText(t, "translate", "label")} disabled={note.busy} onClick={() => void note.runAction("translate")}>
              <TranslateIcon size={14} aria-hidden="true" />
              <span className="actionLabel">{catalogueText(t, "translate", "label")}</span>
            </button>
            <button
              type="button"
              aria-label={t("overlay.inline.chooseLangAriaLabel")}
              title={t("overlay.inline.chooseLangAriaLabel")}
              aria-haspopup="menu"
              aria-expanded={note.pickerOpen}
              disabled={note.busy}
              onClick={() => note.setPickerOpen(true)}
            >
              <CaretDownIcon size={12} aria-hidden="true" />
            </button>
          </span>
          {note.lastAction && (
            <button type="button" aria-label={t("voice.backToTranscript")} disabled={note.busy} onClick={note.backToTranscript}>
              <ArrowLeftIcon size={14} aria-hidden="true" />
              <span className="actionLabel">{t("voice.backToTranscript")}</span>
            </button>
          )}
          <button type="button" aria-label={t("voice.newNote")} disabled={note.busy} onClick={note.startNew}>
            <PlusIcon size={14} aria-hidden="true" />
            <span className="actionLabel">{t("voice.newNote")}</span>
          </button>
        </div>
      )}
    </>
  );
}
