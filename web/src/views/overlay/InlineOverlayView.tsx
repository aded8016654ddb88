import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { currentWindow, inDesktopShell, invoke, listen, type UnlistenFn } from "../../bridge";
import { configuredActions, type ConfiguredAction } from "../../catalogues/actions";
import { checkSensitive, useSensitiveVerdict } from "../../sensitive/sensitiveCheck";
import { loadSettings } from "../../settings/settings";
import { readStorage, storageKeys, writeStorage } from "../../settings/storage";
import type { AppSettings } from "../../settings/types";
import { copyTextWithFallback } from "../../shared/clipboard";
import { playCompletionSound } from "../../shared/completionSound";
import { dailyCapPreCheck } from "../../shared/dailyCap";
import { askBeforeLargeInput } from "../../shared/largeInput";
import { runErrorText } from "../../shared/managedDeployment";
import { cancelRunRequest, newRequestId } from "../../shared/runRequest";
import { openAiSettingsInMain } from "../../shared/openAiSettings";
import { providerChosen, providerDisplayName, toAiSettings } from "../../shared/providers";
import { useManagedDeployment } from "../../shared/useManagedDeployment";
import { useConfirmDialog } from "../../shared/useConfirmDialog";
import { warmManagedIfDue } from "../../shared/warmManaged";
import { useEscapeKey } from "../../shared/windowChrome";
import { applyTheme } from "../../theme/theme";
import { InlineIcon } from "./InlineIcon";
import { InlinePalette, type InlineRun } from "./InlinePalette";
import {
  allInlineActions,
  clampIconPoint,
  hoverTest,
  isInlineIconId,
  loadInlineFavorites,
  paletteWindowHeight,
  paletteWindowWidth,
  recordInlineFavorite,
  shouldAdoptClipboardText,
} from "./inlineActions";

type Mode = "hidden" | "icon" | "palette";

interface AppInfo {
  name: string;
  id: string;
  path: string | null;
}

interface OverlayConfig {
  icon?: unknown;
  selection?: unknown;
  sourceApp?: AppInfo | null;
}

const hintMs = 4_000;
const autoHideMs = 8_000;
const idleMs = 45_000;
const pollMs = 1_000;
const defaultInlineShortcut = "Alt+Shift+V";

export function hideInlineOverlay(): void {
  invoke("inline_overlay_hide").catch(() => {});
}

type Timer = ReturnType<typeof setTimeout> | undefined;

function useTimer() {
  const timer = useRef<Timer>(undefined);
  return useMemo(
    () => ({
      clear() {
        if (timer.current !== undefined) clearTimeout(timer.current);
        timer.current = undefined;
      },
      restart(ms: number, fire: () => void) {
        if (timer.current !== undefined) clearTimeout(timer.current);
        timer.current = setTimeout(() => {
          timer.current = undefined;
          fire();
        }, ms);
      },
    }),
    [],
  );
}

export function InlineOverlayView() {
  const { t } = useTranslation();
  const [mode, setModeState] = useState<Mode>("hidden");
  const [view, setView] = useState<"palette" | "result">("palette");
  const [text, setTextState] = useState("");
  const [sourceApp, setSourceApp] = useState<AppInfo | null>(null);
  const [settings, setSettings] = useState<AppSettings>(loadSettings);
  const [iconId, setIconId] = useState(() => settings.inlineActionIcon);
  const [favoriteIds, setFavoriteIds] = useState(loadInlineFavorites);
  const [run, setRunState] = useState<InlineRun | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [pickerOpen, setPickerOpenState] = useState(false);
  const [hintShown, setHintShown] = useState(false);
  const [hovered, setHovered] = useState(false);
  // Why the last press sent nothing, said beside the actions while the palette stays where it was.
  const [notice, setNotice] = useState("");
  const { confirm, dismiss: dismissQuestion, confirmModal } = useConfirmDialog();
  const managedDeployment = useManagedDeployment();

  // Event handlers and late answers read these, not the values of the render that made them.
  const modeRef = useRef(mode);
  const textRef = useRef(text);
  const editedRef = useRef(false);
  const lastPolledRef = useRef("");
  const iconIdRef = useRef(iconId);
  iconIdRef.current = iconId;
  const settingsRef = useRef(settings);
  const runRef = useRef(run);
  // The request id of the run in flight; a run left behind (closed, cancelled, replaced) finds it changed.
  const pendingRun = useRef<string | undefined>(undefined);
  // Counts the palette's openings: an answer to a question asked before the latest one is not acted on.
  const openings = useRef(0);
  const pickerOpenRef = useRef(pickerOpen);
  const hoveredRef = useRef(hovered);
  hoveredRef.current = hovered;
  const clickGuard = useRef(false);
  const wrapRef = useRef<HTMLDivElement>(null);
  const restartIdleRef = useRef<(() => void) | undefined>(undefined);
  const hintTimer = useTimer();
  const autoHideTimer = useTimer();

  const setMode = useCallback((next: Mode) => {
    modeRef.current = next;
    setModeState(next);
  }, []);
  const setText = useCallback((next: string) => {
    textRef.current = next;
    setTextState(next);
    setNotice("");
  }, []);
  const setRun = useCallback((next: InlineRun | null) => {
    runRef.current = next;
    setRunState(next);
  }, []);
  /** Ends the provider request of a run still working: the palette is closed or moves on without it. */
  const abandonRun = useCallback(() => {
    const requestId = pendingRun.current;
    pendingRun.current = undefined;
    if (requestId !== undefined) cancelRunRequest(requestId);
  }, []);
  const closePalette = useCallback(() => {
    abandonRun();
    hideInlineOverlay();
  }, [abandonRun]);
  const setPickerOpen = useCallback((open: boolean) => {
    pickerOpenRef.current = open;
    setPickerOpenState(open);
  }, []);

  const freshSettings = useCallback(() => {
    const fresh = loadSettings();
    applyTheme(fresh.theme, fresh.colorTheme);
    settingsRef.current = fresh;
    setSettings(fresh);
    warmManagedIfDue(fresh.provider);
    return fresh;
  }, []);

  const actionById = useMemo(() => {
    const list = configuredActions(settings.actions, (key) => t(key));
    return new Map(list.map((action) => [action.id, action]));
  }, [settings.actions, t]);
  const toActions = (ids: readonly string[]) =>
    ids.map((id) => actionById.get(id)).filter((a): a is ConfiguredAction => a !== undefined);

  const openPalette = useCallback(
    (payload: OverlayConfig | null) => {
      const fresh = freshSettings();
      openings.current += 1;
      dismissQuestion();
      setFavoriteIds(loadInlineFavorites());
      setIconId(isInlineIconId(payload?.icon) ? payload.icon : fresh.inlineActionIcon);
      if (typeof payload?.selection === "string") {
        const selection = payload.selection;
        setText(selection);
        editedRef.current = false;
        lastPolledRef.current = selection;
        // The clipboard holds the selection while the palette is open.
        if (selection !== "") invoke("write_clipboard", { text: selection }).catch(() => {});
      }
      if (payload && Object.hasOwn(payload, "sourceApp")) setSourceApp(payload.sourceApp ?? null);
      setView("palette");
      setExpanded(false);
      abandonRun();
      setRun(null);
      setPickerOpen(false);
      setNotice("");
      setMode("palette");
      autoHideTimer.clear();
      hintTimer.clear();
      setHintShown(false);
    },
    [abandonRun, autoHideTimer, dismissQuestion, freshSettings, hintTimer, setMode, setPickerOpen, setRun, setText],
  );

  const showIcon = useCallback(
    (payload: { x?: unknown; y?: unknown } | null) => {
      if (modeRef.current === "palette") return;
      const fresh = freshSettings();
      const icon = fresh.inlineActionIcon;
      setIconId(icon);
      setMode("icon");
      setHovered(false);
      const point = clampIconPoint(Number(payload?.x) || 0, Number(payload?.y) || 0, window.screen, window.devicePixelRatio);
      const hint = readStorage(storageKeys.hasSeenAutoShowTip) !== "true";
      invoke("inline_overlay_show_icon", { x: point.x, y: point.y, icon, hint }).catch(() => setMode("hidden"));
      setHintShown(hint);
      if (hint) {
        writeStorage(storageKeys.hasSeenAutoShowTip, "true");
        hintTimer.restart(hintMs, () => setHintShown(false));
      }
      autoHideTimer.restart(autoHideMs, () => {
        setMode("hidden");
        hideInlineOverlay();
      });
    },
    [autoHideTimer, freshSettings, hintTimer, setMode],
  );

  const dismissIcon = useCallback(() => {
    autoHideTimer.clear();
    hintTimer.clear();
    setMode("hidden");
    hideInlineOverlay();
  }, [autoHideTimer, hintTimer, setMode]);

  const clickIcon = useCallback(async () => {
    if (clickGuard.current) return;
    clickGuard.current = true;
    try {
      autoHideTimer.clear();
      hintTimer.clear();
      setHintShown(false);
      const captured = await invoke<unknown>("capture_selection_for_click").catch(() => "");
      const selection = typeof captured === "string" ? captured : "";
      if (selection.trim() === "") {
        setMode("hidden");
        hideInlineOverlay();
        return;
      }
      setMode("palette");
      try {
        await invoke("inline_overlay_swap_to_palette", { selection, icon: iconIdRef.current });
      } catch {
        setMode("hidden");
        hideInlineOverlay();
      }
    } finally {
      clickGuard.current = false;
    }
  }, [autoHideTimer, hintTimer, setMode]);

  useEffect(() => {
    if (!inDesktopShell) return;
    const offs: Promise<UnlistenFn>[] = [
      listen<OverlayConfig>("inline-overlay-config", (event) => openPalette(event.payload)),
      listen<{ x?: unknown; y?: unknown }>("selection-detected", (event) => showIcon(event.payload)),
      listen<unknown>("inline-icon-hover", (event) => {
        if (modeRef.current === "icon") setHovered(event.payload === true);
      }),
      listen<unknown>("inline-icon-mousemove", (event) => {
        const point = event.payload;
        const wrap = wrapRef.current;
        if (modeRef.current !== "icon" || !wrap || !Array.isArray(point)) return;
        const [x, y] = point.map(Number);
        setHovered(hoverTest(hoveredRef.current, x, y, wrap.getBoundingClientRect()));
      }),
      listen("inline-overlay-hidden", () => {
        dismissQuestion();
        setMode("hidden");
        setPickerOpen(false);
        setHintShown(false);
        setHovered(false);
      }),
      listen("inline-overlay-raised", () => {
        if (modeRef.current === "palette" && runRef.current?.status !== "working") restartIdleRef.current?.();
      }),
    ];
    const offBlur = currentWindow.onFocusChanged((focused) => {
      if (!focused && modeRef.current === "icon") dismissIcon();
    });
    return () => {
      offBlur();
      for (const off of offs) off.then((f) => f(), () => {});
    };
  }, [dismissIcon, dismissQuestion, openPalette, setMode, setPickerOpen, showIcon]);

  // Follows the clipboard while the palette is open, until the user types.
  useEffect(() => {
    if (!inDesktopShell || mode !== "palette") return;
    const poll = setInterval(() => {
      invoke<{ text?: unknown } | null>("read_clipboard_snapshot").then(
        (snapshot) => {
          const next = typeof snapshot?.text === "string" ? snapshot.text : "";
          if (modeRef.current === "palette" && shouldAdoptClipboardText(next, lastPolledRef.current, editedRef.current)) setText(next);
          lastPolledRef.current = next;
        },
        () => {},
      );
    }, pollMs);
    return () => clearInterval(poll);
  }, [mode, setText]);

  // Closes an untouched palette; any pointer, key or text input keeps it open.
  const idleRuns = mode === "palette" && run?.status !== "working";
  useEffect(() => {
    if (!idleRuns) return;
    let timer: Timer;
    const restart = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(hideInlineOverlay, idleMs);
    };
    restartIdleRef.current = restart;
    restart();
    const kinds = ["pointermove", "pointerdown", "keydown", "input"] as const;
    for (const kind of kinds) window.addEventListener(kind, restart, true);
    return () => {
      for (const kind of kinds) window.removeEventListener(kind, restart, true);
      if (timer !== undefined) clearTimeout(timer);
      restartIdleRef.current = undefined;
    };
  }, [idleRuns]);

  useEffect(
    () => () => {
      hintTimer.clear();
      autoHideTimer.clear();
    },
    [autoHideTimer, hintTimer],
  );

  const chosen = providerChosen(settings.provider, managedDeployment);
  const textSensitive = useSensitiveVerdict(text);
  const sensitive = text.trim() !== "" && textSensitive;

  // The back end opens the palette at the size last asked for: asking again for it only delays the opening.
  // Asked as the change is committed, so the window shows only once that size is reached, not at the old one.
  const askedSize = useRef("");
  useLayoutEffect(() => {
    if (mode !== "palette") return;
    const height = paletteWindowHeight({
      view,
      pickerOpen,
      textBlank: text.trim() === "",
      sensitive,
      providerMissing: !chosen,
      compact: settings.compactMiniPalette,
      expanded,
      display: settings.paletteActionDisplay,
    });
    const size = `${paletteWindowWidth}x${height}`;
    if (askedSize.current === size) return;
    askedSize.current = size;
    invoke("inline_resize", { width: paletteWindowWidth, height }).catch(() => {
      if (askedSize.current === size) askedSize.current = "";
    });
  }, [mode, view, expanded, text, sensitive, chosen, settings.compactMiniPalette, settings.paletteActionDisplay, run?.status, pickerOpen]);

  const runAction = useCallback(
    async (action: ConfiguredAction, language?: string) => {
      const input = textRef.current;
      const refuse = (message: string) => {
        setRun({ action, status: "error", text: message });
        setView("result");
      };
      if (input.trim() === "") return refuse(t("overlay.inline.emptyResultError"));
      if (await checkSensitive(input)) return refuse(t("overlay.inline.sensitiveResultError"));
      const current = settingsRef.current;
      const capText = await dailyCapPreCheck(current);
      if (capText !== undefined) return refuse(capText);
      const opening = openings.current;
      const send = await askBeforeLargeInput(input, confirm, t);
      if (openings.current !== opening) return;
      // declined: the palette stays, so the focus goes back to the action that asked
      if (!send) return setNotice(t("status.largeInputNotSent"));
      setNotice("");
      setView("result");
      setRun({ action, status: "working", text: "" });
      const aiSettings = toAiSettings(current);
      abandonRun();
      const requestId = newRequestId();
      pendingRun.current = requestId;
      try {
        const answer = await invoke<string>("run_ai_action", {
          action: action.id,
          input,
          settings: language ? { ...aiSettings, translateTo: language } : aiSettings,
          instruction: action.instructions,
          actionLabel: action.label,
          requestId,
        });
        if (pendingRun.current !== requestId) return;
        pendingRun.current = undefined;
        recordInlineFavorite(action.id);
        setFavoriteIds(loadInlineFavorites());
        if (current.playCompletionSounds) playCompletionSound();
        setRun({ action, status: "done", text: answer });
      } catch (error) {
        if (pendingRun.current !== requestId) return;
        pendingRun.current = undefined;
        setRun({ action, status: "error", text: runErrorText(error, t) });
      }
    },
    [abandonRun, confirm, setRun, t],
  );

  useEscapeKey(() => {
    if (modeRef.current === "hidden") return;
    if (modeRef.current === "icon") dismissIcon();
    else if (pickerOpenRef.current) setPickerOpen(false);
    else closePalette();
  });

  if (mode === "hidden") return <div hidden />;

  if (mode === "icon") {
    return (
      <InlineIcon
        iconId={iconId}
        hovered={hovered}
        hintShown={hintShown}
        shortcut={settings.inlineShortcut || defaultInlineShortcut}
        wrapRef={wrapRef}
        onHover={setHovered}
        onClick={() => void clickIcon()}
        onDismiss={dismissIcon}
      />
    );
  }

  const answer = run?.status === "done" ? run.text : undefined;
  return (
    <InlinePalette
      view={view}
      iconId={iconId}
      providerName={chosen ? providerDisplayName(settings.provider) : undefined}
      display={settings.paletteActionDisplay}
      text={text}
      sensitive={sensitive}
      providerMissing={!chosen}
      sourceAppName={sourceApp?.name ?? ""}
      favorites={toActions(favoriteIds)}
      allActions={toActions(allInlineActions(favoriteIds))}
      compact={settings.compactMiniPalette}
      expanded={expanded}
      pickerOpen={pickerOpen}
      translateTo={settings.translateTo}
      run={run}
      question={confirmModal}
      notice={notice}
      onDisplayChange={(mode) => {
        const next = { ...settingsRef.current, paletteActionDisplay: mode };
        settingsRef.current = next;
        setSettings(next);
      }}
      onTextChange={(next) => {
        editedRef.current = true;
        setText(next);
      }}
      onClear={() => {
        editedRef.current = false;
        setText("");
      }}
      onExpandedChange={setExpanded}
      onPickerChange={setPickerOpen}
      onRun={(action, language) => void runAction(action, language)}
      onBack={() => {
        abandonRun();
        setView("palette");
        setRun(null);
      }}
      onOpenInMain={async () => {
        const target = view === "result" && answer !== undefined ? answer : textRef.current;
        try {
          await invoke("open_main_with_selection", { text: target });
          setMode("hidden");
        } catch {
          hideInlineOverlay();
        }
      }}
      onClose={closePalette}
      onCopy={async () => {
        if (answer === undefined) return;
        await copyTextWithFallback(answer);
        hideInlineOverlay();
      }}
      onCopyAndPaste={async () => {
        if (answer === undefined) return;
        try {
          await invoke("inline_paste_back", { text: answer });
          setMode("hidden");
        } catch {
          await copyTextWithFallback(answer);
          hideInlineOverlay();
        }
      }}
      onRetry={() => {
        if (run) void runAction(run.action);
      }}
      onChooseProvider={async () => {
        await openAiSettingsInMain();
        closePalette();
      }}
    />
  );
}
