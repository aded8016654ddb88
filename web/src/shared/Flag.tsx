/** A country flag from the flag icon set; only the UI languages' countries are styled. */
export function Flag({ country }: { country: string }) {
  return <span className={`fi fi-${country.toLowerCase()}`} aria-hidden="true" />;
}
