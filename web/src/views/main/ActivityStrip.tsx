import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import type { RecentEvent } from "../../controllers/historyRules";
import { activityAge } from "./historyFormat";

export interface ActivityStripProps {
  events: readonly RecentEvent[];
  onClear: () => void;
}

/** The last clipboard events, newest first; redrawn each second so their ages advance. */
export function ActivityStrip({ events, onClear }: ActivityStripProps) {
  const { t } = useTranslation();
  const [now, setNow] = useState(Date.now);
  const any = events.length > 0;

  useEffect(() => {
    if (!any) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [any]);

  if (!any) return null;
  return (
    <section className="activityStrip" aria-label={t("panel.recentEventsLabel")}>
      <div className="activityHeader">
        <span>{t("panel.recentActivity")}</span>
        <button type="button" className="activityClear" data-tip={t("panel.clearActivityTip")} onClick={onClear}>
          {t("panel.clear")}
        </button>
      </div>
      <div className="activityChips">
        {events.map((event) => (
          <span key={event.id} className={event.kept ? "activityChip saved" : "activityChip ignored"}>
            <span className="activityChipApp">{event.sourceName || t("panel.unknownSource")}</span>
            <span className="activityChipArrow">→</span>
            <span className="activityChipDisposition">{event.kept ? t("panel.activitySaved") : t("panel.activityIgnored")}</span>
            <span className="activityChipTime">
              · <bdi>{activityAge(event.at, now)}</bdi>
            </span>
          </span>
        ))}
      </div>
    </section>
  );
}
