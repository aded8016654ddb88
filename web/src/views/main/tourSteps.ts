export type TourPlacement = "center" | "top" | "bottom" | "left" | "right";

export interface TourStep {
  id: string;
  anchor?: string;
  placement: TourPlacement;
}

const allSteps: readonly TourStep[] = [
  { id: "welcome", placement: "center" },
  { id: "shortcut", anchor: "[data-tour-anchor='topbar']", placement: "bottom" },
  { id: "history", anchor: "[data-tour-anchor='clipboard-strip']", placement: "bottom" },
  { id: "actions", anchor: "[data-tour-anchor='action-grid']", placement: "top" },
  { id: "inline", placement: "center" },
  { id: "settings", anchor: "[data-tour-anchor='settings-button']", placement: "bottom" },
  { id: "signin", anchor: "[data-tour-anchor='account-control']", placement: "bottom" },
  { id: "provider", anchor: "[data-tour-anchor='settings-button']", placement: "bottom" },
];

/**
 * The sign-in step is left out once an account is signed in, and when there is nothing to sign in to; the
 * provider step shows only while no provider is chosen.
 */
export function tourSteps(signedIn: boolean, signInOffered: boolean, providerNeeded = false): TourStep[] {
  return allSteps.filter(
    (step) => !((signedIn || !signInOffered) && step.id === "signin") && !(!providerNeeded && step.id === "provider"),
  );
}

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

const cardMargin = 12;

/** The card's top-left corner for a step, kept at least 12 px inside the window. */
export function placeTourCard(
  placement: string | undefined,
  anchor: Rect | undefined,
  card: { width: number; height: number },
  viewport: { width: number; height: number },
  m = cardMargin,
): { left: number; top: number } {
  let left: number;
  let top: number;
  if (!anchor || placement === "center") {
    left = (viewport.width - card.width) / 2;
    top = (viewport.height - card.height) / 2;
  } else {
    const centreX = anchor.left + anchor.width / 2 - card.width / 2;
    const centreY = anchor.top + anchor.height / 2 - card.height / 2;
    switch (placement) {
      case "top":
        [left, top] = [centreX, anchor.top - m - card.height];
        break;
      case "left":
        [left, top] = [anchor.left - m - card.width, centreY];
        break;
      case "right":
        [left, top] = [anchor.left + anchor.width + m, centreY];
        break;
      default:
        [left, top] = [centreX, anchor.top + anchor.height + m];
    }
  }
  return {
    left: Math.min(Math.max(left, m), Math.max(m, viewport.width - card.width - m)),
    top: Math.min(Math.max(top, m), Math.max(m, viewport.height - card.height - m)),
  };
}

export function spotlightRect(anchor: Rect): Rect {
  return { top: anchor.top - 6, left: anchor.left - 6, width: anchor.width + 12, height: anchor.height + 12 };
}
