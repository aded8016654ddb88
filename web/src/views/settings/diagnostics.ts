export function diagnosticsText(version: string, commit: string, platform: string): string {
  return [`Bexona Tavimore v${version}`, `Commit ${commit}`, `Platform ${platform}`].join("\n");
}

export function supportMailLink(address: string, version: string, platform: string): string {
  const subject = encodeURIComponent(`Tavimore v${version} — support`);
  const body = encodeURIComponent(`\n\n---\nApp: Tavimore v${version}\nPlatform: ${platform}`);
  return `mailto:${address}?subject=${subject}&body=${body}`;
}
