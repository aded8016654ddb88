import { memo, useRef, useState, type MutableRefObject } from "react";
import { useTranslation } from "react-i18next";
import { useFieldTyping } from "../../shared/fieldTyping";

export interface ApiKeyFieldProps {
  /** The text typed so far; it outlives the field while the user visits other tabs. */
  draft: MutableRefObject<string>;
  hasApiKey: boolean;
  /** The saving status beside the field ("The key was not saved: …"), or empty. */
  status: string;
  /** Answers whether the key was stored. */
  saveApiKey: (key: string) => Promise<boolean>;
  removeApiKey: () => void;
}

/**
 * The API key field and its buttons. Keys come in fast (a password manager types one in at a few ms a key),
 * so the field keeps its own text: a key typed re-renders nothing, and "Save key" reads the field as it is at
 * the click.
 */
export const ApiKeyField = memo(function ApiKeyField({ draft, hasApiKey, status, saveApiKey, removeApiKey }: ApiKeyFieldProps) {
  const { t } = useTranslation();
  const field = useRef<HTMLInputElement>(null);
  // Save key is disabled while the field is empty; only that change re-renders.
  const [empty, setEmpty] = useState(draft.current === "");
  const typed = (text: string) => {
    draft.current = text;
    setEmpty(text === "");
  };
  useFieldTyping(field, ({ value }) => typed(value));

  const saveKey = async () => {
    const key = field.current?.value ?? draft.current;
    if (key === "" || !(await saveApiKey(key))) return;
    if (field.current) field.current.value = "";
    typed("");
  };

  return (
    <>
      <div className="field">
        <label htmlFor="apiKey">{t("settings.ai.apiKey")}</label>
        <input
          ref={field}
          id="apiKey"
          className="control"
          type="password"
          autoComplete="off"
          placeholder={hasApiKey ? t("settings.ai.apiKeyPlaceholderStored") : t("settings.ai.apiKeyPlaceholderEmpty")}
          defaultValue={draft.current}
        />
      </div>
      <div className="field">
        <button type="button" disabled={empty} onClick={() => void saveKey()}>
          {t("settings.ai.saveKey")}
        </button>
        {hasApiKey && (
          <>
            <button type="button" onClick={removeApiKey}>
              {t("settings.ai.removeKey")}
            </button>
            <span>{t("settings.ai.keyStored")}</span>
          </>
        )}
      </div>
      {status && (
        <p className="warning" role="alert">
          {status}
        </p>
      )}
    </>
  );
});
