import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useModal } from "../../shared/useModal";
import { placeTourCard, spotlightRect, tourSteps, type Rect } from "./tourSteps";
import { writeTourState } from "./tourState";

export interface WelcomeTourProps {
  onClose: () => void;
  shortcuts: { panel: string; inline: string };
  onSignIn?: () => void;
  signedIn: boolean;
  /** Set while no provider is chosen: the tour's provider step leads to Settings → AI. */
  onChooseProvider?: () => void;
}

function anchorRect(selector: string | undefined): Rect | undefined {
  if (!selector) return undefined;
  const element = document.querySelector(selector);
  if (!element) return undefined;
  const { top, left, width, height } = element.getBoundingClientRect();
  return { top, left, width, height };
}

export function WelcomeTour({ onClose, shortcuts, onSignIn, signedIn, onChooseProvider }: WelcomeTourProps) {
  const { t } = useTranslation();
  // without a sign-in handler there is nothing to sign in to
  const steps = tourSteps(signedIn, onSignIn !== undefined, onChooseProvider !== undefined);
  const [index, setIndex] = useState(0);
  const [anchor, setAnchor] = useState<Rect | undefined>(undefined);
  const [cardSize, setCardSize] = useState<{ width: number; height: number } | undefined>(undefined);
  const card = useRef<HTMLDivElement>(null);
  const primary = useRef<HTMLButtonElement>(null);
  // Escape puts the tour away for now; only Skip and Done are remembered
  const modal = useModal({ open: true, onEscape: onClose, initialFocus: primary });
  const step = steps[Math.min(index, steps.length - 1)];

  useLayoutEffect(() => {
    const measure = () => {
      setAnchor(anchorRect(step.anchor));
      const box = card.current?.getBoundingClientRect();
      setCardSize(box ? { width: box.width, height: box.height } : undefined);
    };
    setCardSize(undefined);
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [step.anchor, step.id]);

  const shortcut = step.id === "inline" ? shortcuts.inline : shortcuts.panel;
  const title = t(`welcomeTour.steps.${step.id}.title`, { shortcut });
  const body = t(`welcomeTour.steps.${step.id}.body`, { shortcut });
  const last = index >= steps.length - 1;
  // A step that leads somewhere else ends the tour and goes there.
  const leadsOn =
    step.id === "signin" && onSignIn
      ? { labelKey: "welcomeTour.steps.signin.cta", go: onSignIn }
      : step.id === "provider" && onChooseProvider
        ? { labelKey: "panel.openSettingsAi", go: onChooseProvider }
        : undefined;
  const position = cardSize
    ? placeTourCard(step.placement, anchor, cardSize, { width: window.innerWidth, height: window.innerHeight })
    : { left: 0, top: 0 };
  const spot = anchor ? spotlightRect(anchor) : undefined;

  const finish = () => {
    writeTourState({ completed: true });
    onClose();
  };

  return (
    <div ref={modal.ref} className={spot ? "welcomeTourBackdrop" : "welcomeTourBackdrop dimmed"} {...modal.dialogProps}>
      {spot && <div className="welcomeTourSpotlight" style={spot} />}
      <div
        ref={card}
        className="welcomeTourCard"
        style={{ left: position.left, top: position.top, visibility: cardSize ? "visible" : "hidden" }}
      >
        <div className="welcomeTourStep">
          {t("welcomeTour.stepLabel", { current: index + 1, total: steps.length })}
        </div>
        <h3 id={modal.titleId}>{title}</h3>
        <p>{body}</p>
        <div className="welcomeTourActions">
          <button
            type="button"
            onClick={() => {
              writeTourState({ dismissed: true });
              onClose();
            }}
          >
            {t("welcomeTour.skip")}
          </button>
          {/* Back and the primary button stay together on one line */}
          <div className="welcomeTourNav">
            {index > 0 && (
              <button type="button" onClick={() => setIndex(index - 1)}>
                {t("welcomeTour.back")}
              </button>
            )}
            {leadsOn ? (
              <button
                ref={primary}
                type="button"
                className="primary"
                onClick={() => {
                  finish();
                  leadsOn.go();
                }}
              >
                {t(leadsOn.labelKey)}
              </button>
            ) : last ? (
              <button ref={primary} type="button" className="primary" onClick={finish}>
                {t("welcomeTour.done")}
              </button>
            ) : (
              <button ref={primary} type="button" className="primary" onClick={() => setIndex(index + 1)}>
                {t("welcomeTour.next")}
              </button>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
