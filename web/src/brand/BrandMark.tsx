import markSvg from "../../public/bexona-mark.svg?raw";

// One drawing for the page icon and the inline mark: the path comes from the asset itself.
const markPath = /\sd="([^"]+)"/.exec(markSvg)?.[1] ?? "";

interface Props {
  size?: number;
  ariaLabel?: string;
  className?: string;
}

export function BrandMark({ size = 24, ariaLabel, className }: Props) {
  const a11y = ariaLabel ? { role: "img", "aria-label": ariaLabel } : { "aria-hidden": true as const };
  return (
    <svg
      className={className ? `orvelMark ${className}` : "orvelMark"}
      viewBox="0 0 20 20"
      width={size}
      height={size}
      fillRule="evenodd"
      clipRule="evenodd"
      focusable="false"
      {...a11y}
    >
      <path fill="currentColor" d={markPath} />
    </svg>
  );
}
