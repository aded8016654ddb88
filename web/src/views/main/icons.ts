// Glyphs of the main window that the shared catalogue does not already export.
export { ArrowRightIcon } from "@phosphor-icons/react/dist/csr/ArrowRight";
export { ArrowsClockwiseIcon } from "@phosphor-icons/react/dist/csr/ArrowsClockwise";
export { CameraIcon } from "@phosphor-icons/react/dist/csr/Camera";
export { CaretDownIcon } from "@phosphor-icons/react/dist/csr/CaretDown";
export { CaretUpIcon } from "@phosphor-icons/react/dist/csr/CaretUp";
export { ClipboardTextIcon } from "@phosphor-icons/react/dist/csr/ClipboardText";
export { CopyIcon } from "@phosphor-icons/react/dist/csr/Copy";
export { EraserIcon } from "@phosphor-icons/react/dist/csr/Eraser";
export { GearIcon } from "@phosphor-icons/react/dist/csr/Gear";
export { InfoIcon } from "@phosphor-icons/react/dist/csr/Info";
export { LockIcon } from "@phosphor-icons/react/dist/csr/Lock";
export { MagnifyingGlassIcon } from "@phosphor-icons/react/dist/csr/MagnifyingGlass";
export { MicrophoneIcon } from "@phosphor-icons/react/dist/csr/Microphone";
export { XIcon } from "@phosphor-icons/react/dist/csr/X";
export { CheckCircleIcon, MoonIcon, SparkleIcon, SunIcon } from "../../catalogues/icons";
