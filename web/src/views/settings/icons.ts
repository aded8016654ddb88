// Glyphs of the settings view and its dialogs, by deep import like the catalogue's icons.
export { KeyboardIcon } from "@phosphor-icons/react/dist/csr/Keyboard";
export { SlidersHorizontalIcon } from "@phosphor-icons/react/dist/csr/SlidersHorizontal";
export { ClockCounterClockwiseIcon } from "@phosphor-icons/react/dist/csr/ClockCounterClockwise";
export { ProhibitIcon } from "@phosphor-icons/react/dist/csr/Prohibit";
export { InfoIcon } from "@phosphor-icons/react/dist/csr/Info";
export { CaretLeftIcon } from "@phosphor-icons/react/dist/csr/CaretLeft";
export { CaretRightIcon } from "@phosphor-icons/react/dist/csr/CaretRight";
export { ArrowsClockwiseIcon } from "@phosphor-icons/react/dist/csr/ArrowsClockwise";
export { XIcon } from "@phosphor-icons/react/dist/csr/X";
export { UserIcon } from "@phosphor-icons/react/dist/csr/User";
export { ShieldCheckIcon } from "@phosphor-icons/react/dist/csr/ShieldCheck";
export { PackageIcon } from "@phosphor-icons/react/dist/csr/Package";
export { CheckIcon } from "@phosphor-icons/react/dist/csr/Check";
export { QuestionIcon } from "@phosphor-icons/react/dist/csr/Question";
export { LightningIcon, SparkleIcon } from "../../catalogues/icons";
