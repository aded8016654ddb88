import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { AppWindowIcon } from "@phosphor-icons/react/dist/csr/AppWindow";
import { MonitorIcon } from "@phosphor-icons/react/dist/csr/Monitor";
import { SelectionIcon } from "@phosphor-icons/react/dist/csr/Selection";
import { currentWindow, inDesktopShell, invoke } from "../../bridge";
import { loadSettings } from "../../settings/settings";
import { useEscapeKey } from "../../shared/windowChrome";
import { applyTheme } from "../../theme/theme";
import { normalizeDragRect, type Point } from "./dragRect";

interface OverlayMonitorInfo {
  logicalWidth: number;
  logicalHeight: number;
  scaleFactor: number;
}

export function CaptureOverlayView() {
  const { t } = useTranslation();
  if (!inDesktopShell) return <div className="capture-pending">{t("overlay.capture.pending")}</div>;
  return <CaptureSurface />;
}

function CaptureSurface() {
  const { t } = useTranslation();
  const [monitor, setMonitor] = useState<OverlayMonitorInfo | null>(null);
  const [start, setStart] = useState<Point | null>(null);
  const [current, setCurrent] = useState<Point | null>(null);
  // The back end hides the overlay on every command; one command per showing.
  const requestSent = useRef(false);

  useEffect(() => {
    let live = true;
    invoke<OverlayMonitorInfo>("get_overlay_monitor_info").then(
      (info) => {
        if (live && info) setMonitor(info);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(
    () =>
      currentWindow.onFocusChanged((focused) => {
        if (!focused) return;
        const settings = loadSettings();
        applyTheme(settings.theme, settings.colorTheme);
        requestSent.current = false;
        setStart(null);
        setCurrent(null);
      }),
    [],
  );

  const send = (command: string, args: Record<string, unknown> = {}) => {
    if (requestSent.current) return;
    requestSent.current = true;
    invoke(command, args).catch(() => {});
  };

  useEscapeKey(() => send("capture_overlay_cancel"));

  const pointOf = (event: ReactMouseEvent): Point => ({ x: event.clientX, y: event.clientY });

  const onMouseDown = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    const point = pointOf(event);
    setStart(point);
    setCurrent(point);
  };

  const onMouseMove = (event: ReactMouseEvent) => {
    if (start) setCurrent(pointOf(event));
  };

  const onMouseUp = (event: ReactMouseEvent) => {
    if (!start) return;
    const rect = normalizeDragRect(start, pointOf(event));
    setStart(null);
    setCurrent(null);
    if (rect.logicalW > 0 && rect.logicalH > 0) send("capture_region_grab", { ...rect });
  };

  const rect = start && current ? normalizeDragRect(start, current) : null;
  const size = monitor ? { width: monitor.logicalWidth, height: monitor.logicalHeight } : undefined;

  return (
    <div className="capture-surface" style={size} onMouseDown={onMouseDown} onMouseMove={onMouseMove} onMouseUp={onMouseUp}>
      {rect && (
        <>
          <div
            className="capture-selection"
            style={{ left: rect.logicalX, top: rect.logicalY, width: rect.logicalW, height: rect.logicalH }}
          />
          <div className="capture-dimensions" style={{ left: rect.logicalX, top: rect.logicalY }}>
            {`${rect.logicalW} × ${rect.logicalH}`}
          </div>
        </>
      )}
      <div className="capture-toolbar" onMouseDown={(event) => event.stopPropagation()}>
        <div className="capture-modes" role="group" aria-label={t("overlay.capture.modeGroupAriaLabel")}>
          <button type="button" className="capture-mode-button capture-mode-area is-active" aria-pressed="true">
            <SelectionIcon size={16} aria-hidden="true" />
            <span>{t("overlay.capture.modeArea")}</span>
          </button>
          <button
            type="button"
            className="capture-mode-button capture-mode-window"
            aria-pressed="false"
            onClick={() => send("capture_window_grab")}
          >
            <AppWindowIcon size={16} aria-hidden="true" />
            <span>{t("overlay.capture.modeWindow")}</span>
          </button>
          <button
            type="button"
            className="capture-mode-button capture-mode-fullscreen"
            aria-pressed="false"
            onClick={() => send("capture_fullscreen_grab")}
          >
            <MonitorIcon size={16} aria-hidden="true" />
            <span>{t("overlay.capture.modeFullscreen")}</span>
          </button>
        </div>
        <span className="capture-hint">{t("overlay.capture.hint")}</span>
      </div>
    </div>
  );
}
