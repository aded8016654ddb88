import { act, render, screen } from "@testing-library/react";
import type { i18n as I18n } from "i18next";
import { I18nextProvider, useTranslation } from "react-i18next";
import { createTranslations } from "./i18n";

function Probe() {
  const { t } = useTranslation();
  return <button type="button">{t("common.cancel")}</button>;
}

function loaded(i18n: I18n): Promise<void> {
  return new Promise((resolve) => i18n.on("loaded", () => resolve()));
}

describe("a window that starts in a language other than English", () => {
  it("shows nothing until its table is in, then only that language", async () => {
    const i18n = createTranslations("de");
    const ready = loaded(i18n);
    render(
      <I18nextProvider i18n={i18n}>
        <Probe />
      </I18nextProvider>,
    );
    expect(screen.queryByText("Cancel")).toBeNull();
    await act(async () => {
      await ready;
    });
    expect(screen.getByRole("button").textContent).toBe("Abbrechen");
  });
});
