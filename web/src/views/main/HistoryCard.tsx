import { memo } from "react";
import type { HistoryEntry } from "../../controllers/historyRules";
import { historyPreviewText } from "../../sensitive/sensitive";
import { ClipboardTextIcon, SparkleIcon } from "./icons";

/** The card texts that do not depend on the card. */
export interface CardTexts {
  tagText: string;
  tagScreenshot: string;
  deleteLabel: string;
  deleteTip: string;
  /** Between the parts of a card's spoken name. */
  separator: string;
}

export function tagText(entry: HistoryEntry, texts: CardTexts, aiTag: (source: string) => string): string {
  if (entry.kind === "image") return `${texts.tagScreenshot} · ${entry.width ?? ""}×${entry.height ?? ""}`;
  return entry.source && entry.source !== "user" ? aiTag(entry.source) : texts.tagText;
}

// Read as its parts with pauses between them, not as one run of words: the pauses are there for a screen reader
// only, and the name stays the text a person sees.
function Pause({ separator }: { separator: string }) {
  return <span className="historyCardPause">{separator}</span>;
}

/** The tag with the pause after it inside its own words: a pause outside would be read with a blank before it. */
function CardTag({ entry, tag, separator }: { entry: HistoryEntry; tag: string; separator: string }) {
  const words = (
    <span>
      {tag}
      <Pause separator={separator} />
    </span>
  );
  if (entry.kind === "image") return <span className="historyCardTag">{words}</span>;
  if (entry.source && entry.source !== "user") {
    return (
      <span className="historyCardTag ai">
        <SparkleIcon size={12} weight="duotone" />
        {words}
      </span>
    );
  }
  return (
    <span className="historyCardTag">
      <ClipboardTextIcon />
      {words}
    </span>
  );
}

/** What a card shows of its entry: drawn when the entry changes, not when a copy moves the card along. */
const CardContent = memo(function CardContent({ entry, tag, separator }: { entry: HistoryEntry; tag: string; separator: string }) {
  return (
    <>
      <CardTag entry={entry} tag={tag} separator={separator} />
      {entry.kind === "image" ? (
        <img className="historyCardThumb" src={entry.thumb || undefined} alt="" />
      ) : (
        <span className="historyCardText" dir="auto">
          {historyPreviewText(entry.text, entry.sensitive)}
          <Pause separator={separator} />
        </span>
      )}
    </>
  );
});

export interface HistoryCardProps {
  entry: HistoryEntry;
  /** Its position, counted from 0. */
  index: number;
  selected: boolean;
  tag: string;
  /** The entry's time as formatted now. */
  stamp: string;
  texts: CardTexts;
  onHighlight: (index: number) => void;
  onActivate: (entry: HistoryEntry) => void;
  onDelete: (id: number, index: number) => void;
}

export const HistoryCard = memo(function HistoryCard(props: HistoryCardProps) {
  const { entry, index, selected, texts } = props;
  return (
    // the card's own action and its delete button sit side by side: a button holds no button
    <div className={selected ? "historyCard selected" : "historyCard"} role="listitem" onPointerEnter={() => props.onHighlight(index)}>
      <button
        type="button"
        className="historyCardOpen"
        // the highlight is where Enter loads from, not a state the card toggles
        aria-current={selected ? "true" : undefined}
        onClick={() => {
          props.onHighlight(index);
          props.onActivate(entry);
        }}
      >
        <CardContent entry={entry} tag={props.tag} separator={texts.separator} />
        <span className="historyCardMeta">
          <span className="historyCardIndex">
            #{index + 1}
            <Pause separator={texts.separator} />
          </span>{" "}
          <bdi>{props.stamp}</bdi>
        </span>
      </button>
      <button
        type="button"
        className="historyCardDelete"
        aria-label={texts.deleteLabel}
        data-tip={texts.deleteTip}
        onClick={() => props.onDelete(entry.id, index)}
      >
        ×
      </button>
    </div>
  );
});
