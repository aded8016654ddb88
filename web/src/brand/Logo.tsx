import { BrandMark } from "./BrandMark";

interface Props {
  variant?: string;
  tagline?: string;
  ariaLabel?: string;
}

export function Logo({ variant = "hero", tagline, ariaLabel = "Bexona Tavimore" }: Props) {
  return (
    <div className={`logo logo-${variant}`} role="img" aria-label={ariaLabel}>
      <BrandMark size={variant === "hero" ? 104 : 34} />
      <div className="logoLockup">
        <div className="logoWords">
          <span className="logoBexona">Bexona</span>
          <span className="logoTavimore">Tavimore</span>
        </div>
        {tagline && <div className="logoTagline">{tagline}</div>}
      </div>
    </div>
  );
}
