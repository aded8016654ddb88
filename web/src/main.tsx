import "./styles/index.css";
import { createRoot } from "react-dom/client";
import { setupTranslations } from "./i18n/i18n";
import { loadSettings } from "./settings/settings";
import { App } from "./shell/App";
import { startFieldTyping } from "./shared/fieldTyping";
import { startThemeSync } from "./shell/themeSync";
import { bodyClassFor, windowKindFromSearch } from "./shell/windowKind";

const i18n = setupTranslations(loadSettings().language);
const kind = windowKindFromSearch(window.location.search);
const bodyClass = bodyClassFor(kind);
if (bodyClass) document.body.classList.add(bodyClass);
startThemeSync();
startFieldTyping();

const root = document.getElementById("root");
if (root) createRoot(root).render(<App kind={kind} i18n={i18n} />);
