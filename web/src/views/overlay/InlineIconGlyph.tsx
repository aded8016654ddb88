import { BrandMark } from "../../brand/BrandMark";
import { LightningIcon, MagicWandIcon, RobotIcon, SparkleIcon, StarIcon, type Icon } from "../../catalogues/icons";

const glyphs: Readonly<Record<string, Icon>> = {
  wand: MagicWandIcon,
  sparkle: SparkleIcon,
  lightning: LightningIcon,
  star: StarIcon,
  robot: RobotIcon,
};

/** The chosen inline icon: the brand mark for "orvel", else its two-tone line icon. */
export function InlineIconGlyph({ id, size }: { id: string; size: number }) {
  const Glyph = glyphs[id];
  if (!Glyph) return <BrandMark size={size} />;
  return <Glyph size={size} weight="duotone" aria-hidden="true" />;
}
