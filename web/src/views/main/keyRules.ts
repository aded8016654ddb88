/** The text action a digit key picks: "1" the first, "9" the ninth, "0" the tenth. */
export function digitActionIndex(key: string): number | undefined {
  if (!/^[0-9]$/.test(key)) return undefined;
  return key === "0" ? 9 : Number(key) - 1;
}

/** The card highlight after ArrowUp or ArrowDown; undefined for other keys or no cards. */
export function movedHighlight(key: string, highlight: number, cardCount: number): number | undefined {
  if (cardCount === 0) return undefined;
  if (key === "ArrowDown") return highlight === -1 ? 0 : Math.min(cardCount - 1, highlight + 1);
  if (key === "ArrowUp") return Math.max(0, highlight - 1);
  return undefined;
}

/** The first action, in the map's order, whose accelerator equals the pressed combination. */
export function actionForCombo(combo: string | undefined, shortcuts: Readonly<Record<string, string>>): string | undefined {
  if (!combo) return undefined;
  return Object.entries(shortcuts).find(([, accelerator]) => accelerator === combo)?.[0];
}

/** Whether typing in the focused element must keep its keys (fields, text areas, recorders, editable content). */
export function isTypingTarget(element: Element | null): boolean {
  if (!element) return false;
  if (element.classList.contains("shortcutInput")) return true;
  const tag = element.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  return element instanceof HTMLElement && element.isContentEditable === true;
}

/**
 * Whether Enter presses the focused element itself (a button, a link): the card highlight then leaves it the key,
 * or Enter on a card's × or on Save would load the highlighted card instead.
 */
export function pressedByEnter(element: Element | null): boolean {
  return element !== null && element.matches("button, a[href], [role='button'], [role='link'], [role='tab'], [role='switch']");
}
