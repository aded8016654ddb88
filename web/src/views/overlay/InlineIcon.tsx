import { useRef, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { XIcon } from "@phosphor-icons/react/dist/csr/X";
import { invoke } from "../../bridge";
import { InlineIconGlyph } from "./InlineIconGlyph";

const dragThreshold = 4;

interface Props {
  iconId: string;
  hovered: boolean;
  hintShown: boolean;
  shortcut: string;
  wrapRef: RefObject<HTMLDivElement | null>;
  onHover: (hovered: boolean) => void;
  onClick: () => void;
  onDismiss: () => void;
}

/** The floating icon: a press that moves more than 4 px drags the window, otherwise it is a click. */
export function InlineIcon({ iconId, hovered, hintShown, shortcut, wrapRef, onHover, onClick, onDismiss }: Props) {
  const { t } = useTranslation();
  const drag = useRef<{ x: number; y: number; dragging: boolean } | null>(null);

  const onPointerDown = (event: ReactPointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    drag.current = { x: event.screenX, y: event.screenY, dragging: false };
    invoke("inline_drag_begin").catch(() => {});
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLButtonElement>) => {
    const start = drag.current;
    if (!start) return;
    const dx = event.screenX - start.x;
    const dy = event.screenY - start.y;
    if (!start.dragging && Math.hypot(dx, dy) > dragThreshold) {
      start.dragging = true;
      event.currentTarget.setPointerCapture?.(event.pointerId);
    }
    if (!start.dragging) return;
    const r = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    invoke("inline_drag_to", { dx: Math.round(dx * r), dy: Math.round(dy * r) }).catch(() => {});
  };

  const endPress = (event: ReactPointerEvent<HTMLButtonElement>, cancelled: boolean) => {
    const start = drag.current;
    drag.current = null;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) event.currentTarget.releasePointerCapture(event.pointerId);
    if (!start) return;
    if (start.dragging) invoke("inline_drag_note_end").catch(() => {});
    else if (!cancelled) onClick();
  };

  const icon = (
    <div
      className={hovered ? "inlineIconWrap isHovered" : "inlineIconWrap"}
      ref={wrapRef}
      onPointerEnter={() => onHover(true)}
      onPointerLeave={() => onHover(false)}
    >
      <button
        type="button"
        className="inlineIconMode"
        aria-label={t("overlay.inline.iconButtonAriaLabel")}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={(event) => endPress(event, false)}
        onPointerCancel={(event) => endPress(event, true)}
        // Pointer presses are handled above; this is the keyboard's activation.
        onClick={(event) => {
          if (event.detail === 0) onClick();
        }}
      >
        <InlineIconGlyph id={iconId} size={18} />
      </button>
      <button
        type="button"
        className="inlineIconDismiss"
        aria-label={t("overlay.inline.dismissIconAriaLabel")}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={onDismiss}
      >
        <XIcon size={11} aria-hidden="true" />
      </button>
    </div>
  );

  if (!hintShown) return icon;
  return (
    // The stylesheet has no rule for the row yet; the hint must sit beside the icon in a 296 x 56 window.
    <div className="inlineIconHintRow">
      {icon}
      <span className="inlineIconHint">{t("overlay.inline.hintText", { shortcut })}</span>
    </div>
  );
}
