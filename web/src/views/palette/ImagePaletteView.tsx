import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { ArrowRightIcon } from "@phosphor-icons/react/dist/csr/ArrowRight";
import { ArrowSquareOutIcon } from "@phosphor-icons/react/dist/csr/ArrowSquareOut";
import { CameraIcon } from "@phosphor-icons/react/dist/csr/Camera";
import { XIcon } from "@phosphor-icons/react/dist/csr/X";
import { BrandMark } from "../../brand/BrandMark";
import { currentWindow, inDesktopShell, invoke } from "../../bridge";
import { actionIcons } from "../../catalogues/actions";
import { loadSettings } from "../../settings/settings";
import type { AppSettings } from "../../settings/types";
import { copyTextWithFallback } from "../../shared/clipboard";
import { dailyCapPreCheck } from "../../shared/dailyCap";
import { runErrorText } from "../../shared/managedDeployment";
import { PaletteDensitySwitch } from "../../shared/PaletteDensitySwitch";
import { toAiSettings } from "../../shared/providers";
import { useFocusLanding } from "../../shared/useFocusLanding";
import { warmManagedIfDue } from "../../shared/warmManaged";
import { startWindowDrag, useEscapeKey } from "../../shared/windowChrome";
import { applyTheme } from "../../theme/theme";
import { imageActionsEnabled, imagePaletteActions, imagePaletteHeight, imagePaletteWidth } from "./imagePaletteActions";

interface ImagePreview {
  dataUrl: string;
  signature?: string | null;
}

interface ImageActionResult {
  result: string;
}

interface ImageRun {
  label: string;
  status: "working" | "done" | "error";
  text: string;
}

export function ImagePaletteView() {
  const { t } = useTranslation();
  // on the card's own ground: the window itself is see-through
  if (!inDesktopShell)
    return (
      <div className="imagePalette">
        <p>{t("overlay.imagePalette.browserPending")}</p>
      </div>
    );
  return <ImagePalette />;
}

const hidePalette = () => invoke("image_palette_hide").then(
  () => undefined,
  () => undefined,
);

function ImagePalette() {
  const { t } = useTranslation();
  const [settings, setSettings] = useState<AppSettings>(loadSettings);
  const [keyStored, setKeyStored] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [run, setRun] = useState<ImageRun | null>(null);
  const lastSignature = useRef<string | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const resultRef = useRef<HTMLDivElement>(null);
  const settingsRef = useRef(settings);
  settingsRef.current = settings;

  const refresh = useCallback(async () => {
    const fresh = loadSettings();
    applyTheme(fresh.theme, fresh.colorTheme);
    setSettings(fresh);
    warmManagedIfDue(fresh.provider);
    try {
      const answer = await invoke<ImagePreview | null>("clipboard_image_preview");
      setPreview(answer?.dataUrl ?? null);
      const signature = answer?.signature ?? null;
      // A new image clears the answer about the old one.
      if (signature !== null && signature !== lastSignature.current) setRun(null);
      lastSignature.current = signature;
    } catch {
      setPreview(null);
    }
    if (fresh.provider === "openai") {
      const stored = await invoke<boolean>("has_api_key", { provider: "openai" }).catch(() => false);
      setKeyStored(stored === true);
    } else {
      setKeyStored(false);
    }
  }, []);

  useEffect(() => {
    void refresh();
    return currentWindow.onFocusChanged((focused) => {
      if (focused) void refresh();
    });
  }, [refresh]);

  const enabled = imageActionsEnabled(settings.provider, keyStored);

  const resize = useCallback(() => {
    const root = rootRef.current;
    if (!root) return;
    const height = imagePaletteHeight(root.scrollHeight, getComputedStyle(root));
    invoke("image_palette_resize", { width: imagePaletteWidth, height }).catch(() => {});
  }, []);

  useLayoutEffect(() => {
    resize();
    const frame = requestAnimationFrame(resize);
    return () => cancelAnimationFrame(frame);
  }, [resize, settings.paletteActionDisplay, run, preview, enabled]);

  useEscapeKey(() => void hidePalette());
  // the result takes the place of the action pressed
  useFocusLanding(resultRef, run);

  const runAction = async (id: string, label: string) => {
    if (!enabled) return;
    const current = settingsRef.current;
    const capText = await dailyCapPreCheck(current);
    if (capText !== undefined) {
      setRun({ label, status: "error", text: capText });
      return;
    }
    setRun({ label, status: "working", text: "" });
    try {
      const answer = await invoke<ImageActionResult>("run_image_ai_action", { action: id, settings: toAiSettings(current) });
      setRun({ label, status: "done", text: answer?.result ?? "" });
    } catch (error) {
      setRun({ label, status: "error", text: runErrorText(error, t) });
    }
  };

  const density = settings.paletteActionDisplay;

  return (
    <div className="imagePalette" role="dialog" aria-label={t("overlay.imagePalette.dialogAriaLabel")} ref={rootRef}>
      <div className="imagePaletteHeader" data-drag-region="" onPointerDown={startWindowDrag}>
        <BrandMark size={18} />
        <PaletteDensitySwitch value={density} onChange={(mode) => setSettings((s) => ({ ...s, paletteActionDisplay: mode }))} />
        <button
          type="button"
          aria-label={t("panel.takeScreenshot")}
          data-tip={t("panel.takeScreenshot")}
          onClick={async () => {
            await invoke("show_capture_overlay_from_palette_command").catch(() => {});
            await hidePalette();
          }}
        >
          <CameraIcon size={15} aria-hidden="true" />
        </button>
        <button
          type="button"
          aria-label={t("overlay.imagePalette.openInTavimoreAriaLabel")}
          onClick={async () => {
            await invoke("show_main_window").catch(() => {});
            await hidePalette();
          }}
        >
          <ArrowSquareOutIcon size={15} aria-hidden="true" />
        </button>
        <button type="button" aria-label={t("overlay.imagePalette.closeAriaLabel")} onClick={() => void hidePalette()}>
          <XIcon size={15} aria-hidden="true" />
        </button>
      </div>
      {preview !== null && (
        <img className="imagePaletteThumb" src={preview} alt={t("overlay.imagePalette.capturedImageAlt")} onLoad={resize} />
      )}
      {run ? (
        <div ref={resultRef} className="imagePaletteResult">
          {run.status === "working" ? (
            <p>{t("overlay.imagePalette.statusWorking")}</p>
          ) : (
            <pre className="imagePaletteResultText">{run.text}</pre>
          )}
          {run.status === "done" && (
            <button
              type="button"
              className="primary"
              onClick={async () => {
                await copyTextWithFallback(run.text);
                await hidePalette();
              }}
            >
              {t("overlay.imagePalette.copyButton")}
            </button>
          )}
          <button type="button" onClick={() => void hidePalette()}>
            {t("overlay.imagePalette.closeButton")}
          </button>
        </div>
      ) : (
        <>
          <div className="imageActionRow imageActionColumn" data-density={density}>
            {imagePaletteActions.map((action) => {
              const Icon = actionIcons[action.id];
              const label = t(action.labelKey);
              return (
                <button
                  key={action.id}
                  type="button"
                  aria-label={label}
                  data-tip={`${label} — ${t(action.hintKey)}`}
                  disabled={!enabled}
                  onClick={() => void runAction(action.id, label)}
                >
                  <Icon size={17} weight="duotone" aria-hidden="true" />
                  <span className="actionLabel">{label}</span>
                  {density === "label" && <ArrowRightIcon size={13} aria-hidden="true" />}
                </button>
              );
            })}
          </div>
          {!enabled && <p className="imagePaletteHint">{t("overlay.imagePalette.needsSetupHint")}</p>}
        </>
      )}
    </div>
  );
}
