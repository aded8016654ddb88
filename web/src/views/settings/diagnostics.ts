/** The build, and the technical texts behind the plain error sentences shown in this session (when any). */
export function diagnosticsText(version: string, commit: string, platform: string, errors: readonly string[] = []): string {
  const lines = [`Bexona Tavimore v${version}`, `Commit ${commit}`, `Platform ${platform}`];
  if (errors.length > 0) lines.push("Recent errors:", ...errors);
  return lines.join("\n");
}

export function supportMailLink(address: string, version: string, platform: string): string {
  const subject = encodeURIComponent(`Tavimore v${version} — support`);
  const body = encodeURIComponent(`\n\n---\nApp: Tavimore v${version}\nPlatform: ${platform}`);
  return `mailto:${address}?subject=${subject}&body=${body}`;
}
