import { useEffect, useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { translateTargets } from "../../catalogues/languages";
import { translateMenuPlacement } from "./translateMenuPlacement";

export interface TranslateMenuProps {
  current: string;
  /** The split chip the menu hangs from; presses inside it do not close the menu. */
  anchor: { current: HTMLElement | null };
  onPick: (target: string) => void;
  onClose: () => void;
}

export function TranslateMenu({ current, anchor, onPick, onClose }: TranslateMenuProps) {
  const { t } = useTranslation();
  const menu = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const place = () => {
      const element = menu.current;
      const chip = anchor.current;
      if (!element || !chip) return;
      Object.assign(element.style, { maxHeight: "", top: "", bottom: "", left: "", right: "" });
      const rect = chip.getBoundingClientRect();
      const panel = chip.closest(".panel")?.getBoundingClientRect();
      const bounds = panel ?? { top: 0, bottom: window.innerHeight };
      const placed = translateMenuPlacement(
        rect,
        { width: window.innerWidth, height: window.innerHeight },
        bounds,
        element.getBoundingClientRect().width,
      );
      element.style.maxHeight = `${placed.maxHeight}px`;
      element.style.top = placed.upwards ? "auto" : "calc(100% + 4px)";
      element.style.bottom = placed.upwards ? "calc(100% + 4px)" : "auto";
      element.style.left = `${placed.left}px`;
      element.style.right = "auto";
      element.dataset.upwards = String(placed.upwards);
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [anchor]);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && anchor.current?.contains(event.target)) return;
      closeRef.current();
    };
    // capture phase on the document: Escape closes the menu and goes no further (the window stays)
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopImmediatePropagation();
      closeRef.current();
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [anchor]);

  return (
    <div ref={menu} className="translateMenu menu" role="menu" style={{ position: "absolute", zIndex: 20, overflowY: "auto" }}>
      {translateTargets.map((target) => (
        <button
          key={target}
          type="button"
          role="menuitem"
          className={target === current ? "current" : undefined}
          onClick={() => onPick(target)}
        >
          {target}
          {target === current && ` (${t("panel.translateDefault")})`}
        </button>
      ))}
    </div>
  );
}
