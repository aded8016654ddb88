import { StrictMode, type ComponentType } from "react";
import type { i18n as I18n } from "i18next";
import { I18nextProvider } from "react-i18next";
import { TooltipLayer } from "../tooltip/TooltipLayer";
import type { WindowKind } from "./windowKind";
import { views } from "../views/registry";

export function App({ kind, i18n }: { kind: WindowKind; i18n: I18n }) {
  const View: ComponentType = views[kind];
  return (
    <StrictMode>
      <I18nextProvider i18n={i18n}>
        <View />
        <TooltipLayer />
      </I18nextProvider>
    </StrictMode>
  );
}
