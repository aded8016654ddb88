import { memo, useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { HistoryEntry } from "../../controllers/historyRules";
import type { AppSettings } from "../../settings/types";
import { formatHistoryTimestamp } from "./historyFormat";
import {
  ArrowsClockwiseIcon,
  CaretDownIcon,
  CaretUpIcon,
  EraserIcon,
  MagnifyingGlassIcon,
} from "./icons";
import { HistoryCard, tagText, type CardTexts } from "./HistoryCard";
import type { HistoryOperations } from "./useHistoryOperations";

export interface HistoryStripProps {
  settings: AppSettings;
  updateSettings: (patch: Partial<AppSettings>) => void;
  /** The whole list shown (newest first) and the cards of the filtered list. */
  history: readonly HistoryEntry[];
  /** The first read of the list has not answered yet. */
  loading: boolean;
  cards: readonly HistoryEntry[];
  search: string;
  onSearch: (text: string) => void;
  highlight: number;
  onHighlight: (index: number) => void;
  /** The configured label of an action id, for the AI tag. */
  actionLabel: (id: string) => string | undefined;
  canClear: boolean;
  operations: HistoryOperations;
  refreshClipboard: () => void;
}

// Memoised, as the other panel sections: typing in the input re-renders the panel at every keystroke.
export const HistoryStrip = memo(function HistoryStrip(props: HistoryStripProps) {
  const { settings, updateSettings, history, cards, search, onSearch, highlight, onHighlight, operations } = props;
  const { t } = useTranslation();
  const [searchOpen, setSearchOpen] = useState(false);
  const searchInput = useRef<HTMLInputElement>(null);
  const on = settings.historyEnabled;
  const listed = on && history.length > 0;
  const collapsed = settings.historyCardsCollapsed;
  // Looked up once, not once per card: a card whose entry did not change is not drawn again.
  const texts: CardTexts = useMemo(
    () => ({
      tagText: t("panel.tagText"),
      tagScreenshot: t("panel.tagScreenshot"),
      deleteLabel: t("panel.deleteItemLabel"),
      deleteTip: t("panel.deleteItemTip"),
      separator: t("panel.cardNameSeparator"),
    }),
    [t],
  );
  const aiTag = (source: string) => t("panel.tagAi", { label: props.actionLabel(source) ?? source });

  useEffect(() => {
    if (searchOpen) searchInput.current?.focus();
  }, [searchOpen]);

  // A deleted card takes its focused × with it: the focus goes on to the card now in its place, else the one
  // before it, else the strip, so the next Tab and a screen reader carry on from there.
  const strip = useRef<HTMLElement>(null);
  const cardList = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const refocus = useRef<{ id: number; index: number } | undefined>(undefined);
  useLayoutEffect(() => {
    const pending = refocus.current;
    if (!pending || cards.some((entry) => entry.id === pending.id)) return;
    refocus.current = undefined;
    // the person has already moved on
    if (document.activeElement !== null && document.activeElement !== document.body) return;
    const opens = cardList.current?.querySelectorAll<HTMLElement>(".historyCardOpen") ?? [];
    (opens[Math.min(pending.index, opens.length - 1)] ?? strip.current)?.focus();
  }, [cards]);
  const { deleteEntry } = operations;
  const deleteCard = useCallback(
    (id: number, index: number) => {
      refocus.current = { id, index };
      void deleteEntry(id).then((deleted) => {
        if (!deleted) refocus.current = undefined;
      });
    },
    [deleteEntry],
  );

  const openSearch = () => {
    if (collapsed) updateSettings({ historyCardsCollapsed: false });
    setSearchOpen(true);
  };

  return (
    <section ref={strip} className="clipboardStrip" data-tour-anchor="clipboard-strip" aria-labelledby={titleId} tabIndex={-1}>
      <div className="clipboardStripHead">
        <div className="clipboardStripTitle">
          <span id={titleId} className={on ? "sectionEyebrow" : "sectionEyebrow clipboardTitleOff"}>
            {t("panel.clipboardHistory")}
          </span>
          {listed &&
            (searchOpen ? (
              <label className="historySearch">
                <MagnifyingGlassIcon size={14} />
                <input
                  ref={searchInput}
                  type="text"
                  dir="auto"
                  value={search}
                  placeholder={t("panel.searchPlaceholder")}
                  onChange={(event) => onSearch(event.target.value)}
                  onBlur={() => {
                    if (search.trim() !== "") return;
                    // blanks alone would still filter the closed list
                    onSearch("");
                    setSearchOpen(false);
                  }}
                />
              </label>
            ) : (
              <button type="button" className="iconButton" aria-label={t("panel.searchTip")} data-tip={t("panel.searchTip")} onClick={openSearch}>
                <MagnifyingGlassIcon size={14} />
              </button>
            ))}
        </div>
        <div className="clipboardStripActions">
          <button
            type="button"
            className="historySwitch"
            role="switch"
            aria-checked={on}
            data-on={on}
            aria-label={on ? t("panel.historyOnTip") : t("panel.historyOffTip")}
            data-tip={on ? t("panel.historyOnTip") : t("panel.historyOffTip")}
            onClick={() => updateSettings({ historyEnabled: !on })}
          />
          {listed && (
            <button
              type="button"
              className="iconButton"
              aria-label={collapsed ? t("panel.showCardsTip") : t("panel.hideCardsTip")}
              data-tip={collapsed ? t("panel.showCardsTip") : t("panel.hideCardsTip")}
              onClick={() => updateSettings({ historyCardsCollapsed: !collapsed })}
            >
              {collapsed ? <CaretDownIcon /> : <CaretUpIcon />}
            </button>
          )}
          <button
            type="button"
            className="iconButton"
            aria-label={t("panel.refreshTip")}
            data-tip={t("panel.refreshTip")}
            onClick={props.refreshClipboard}
          >
            <ArrowsClockwiseIcon />
          </button>
          <button
            type="button"
            className="iconButton"
            aria-label={t("panel.emptyOsLabel")}
            data-tip={t("panel.emptyOsTip")}
            onClick={() => void operations.emptyClipboard()}
          >
            <EraserIcon />
          </button>
          {history.length > 0 ? (
            <button type="button" data-tip={t("panel.cleanAllTip")} onClick={() => void operations.cleanAll()}>
              {t("panel.cleanAll")}
            </button>
          ) : (
            <button type="button" data-tip={t("panel.clearTip")} disabled={!props.canClear} onClick={operations.clearTextAndResult}>
              {t("panel.clear")}
            </button>
          )}
        </div>
      </div>
      {on && props.loading && (
        <p className="historyLoading" role="status">
          {t("panel.loading")}
        </p>
      )}
      {listed && (
        <div
          className="historyCardsCollapse"
          data-collapsed={collapsed ? "true" : undefined}
          aria-hidden={collapsed || undefined}
          inert={collapsed || undefined}
        >
          {cards.length === 0 ? (
            <div className="historyCards">
              <p className="empty">{t("panel.noMatches")}</p>
            </div>
          ) : (
            <div ref={cardList} className="historyCards" role="list" aria-label={t("panel.clipboardHistory")}>
              {cards.map((entry, index) => (
                <HistoryCard
                  key={entry.id}
                  entry={entry}
                  index={index}
                  selected={index === highlight}
                  tag={tagText(entry, texts, aiTag)}
                  stamp={formatHistoryTimestamp(entry.createdAt, settings.historyTimestampFormat)}
                  texts={texts}
                  onHighlight={onHighlight}
                  onActivate={operations.activateEntry}
                  onDelete={deleteCard}
                />
              ))}
            </div>
          )}
        </div>
      )}
    </section>
  );
});
