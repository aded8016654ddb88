import { memo, useLayoutEffect, useMemo, useRef, type InputHTMLAttributes } from "react";
import { useFieldTyping } from "../../shared/fieldTyping";

export interface TypedInputProps
  extends Pick<InputHTMLAttributes<HTMLInputElement>, "id" | "className" | "type" | "inputMode" | "placeholder" | "autoComplete" | "spellCheck"> {
  /** The stored value as the field shows it. */
  value: string;
  /** Takes the text the user left in the field; answers false when the edit is refused. */
  onEdit: (text: string) => boolean;
  /** Called as the field is left, before it shows the stored value. */
  onBlur?: () => void;
}

/**
 * A text field that is not set again while the user types in it. The web view redraws the whole window when
 * a focused field's text is set from the page, which a field bound to the page's state is at every key; this
 * one keeps the user's text under the caret and shows the stored value's own form (a number in its groups)
 * once the user leaves it. A refused edit puts back the text the field had.
 */
export const TypedInput = memo(function TypedInput({ value, onEdit, onBlur, ...attributes }: TypedInputProps) {
  const field = useRef<HTMLInputElement>(null);
  const latest = useRef({ value, onBlur });
  latest.current = { value, onBlur };
  // the text the field held before the edit under way
  const kept = useRef(value);
  const show = (text: string) => {
    kept.current = text;
    if (field.current && field.current.value !== text) field.current.value = text;
  };
  const typing = () => field.current !== null && field.current === document.activeElement;
  useLayoutEffect(() => {
    if (!typing()) show(value);
  }, [value]);
  useFieldTyping(field, ({ value: text }) => {
    if (!onEdit(text)) show(kept.current);
    else kept.current = text;
  });

  const { id, className, type, inputMode, placeholder, autoComplete, spellCheck } = attributes;
  // The element stays the same object, so that rendering the page again leaves the field alone.
  return useMemo(
    () => (
      <input
        ref={field}
        id={id}
        className={className}
        type={type}
        inputMode={inputMode}
        placeholder={placeholder}
        autoComplete={autoComplete}
        spellCheck={spellCheck}
        defaultValue={kept.current}
        onBlur={() => {
          latest.current.onBlur?.();
          show(latest.current.value);
        }}
      />
    ),
    [id, className, type, inputMode, placeholder, autoComplete, spellCheck],
  );
});
