import { useEffect, useState } from "react";
import { inDesktopShell, invoke } from "../bridge";

export function platformLabel(os: string | undefined): string {
  switch (os) {
    case "macos":
      return "macOS";
    case "windows":
      return "Windows";
    case "linux":
      return "Linux";
    default:
      return "Unknown";
  }
}

let platformAnswer: Promise<string | undefined> | undefined;

function askPlatform(): Promise<string | undefined> {
  platformAnswer ??= invoke<string>("get_platform").then(
    (os) => (typeof os === "string" ? os : undefined),
    () => undefined,
  );
  return platformAnswer;
}

/** The operating system as the back end names it; unknown until it answers or outside the shell. */
export function usePlatform() {
  const [os, setOs] = useState<string | undefined>(undefined);
  useEffect(() => {
    if (!inDesktopShell) return undefined;
    let alive = true;
    void askPlatform().then((answer) => {
      if (alive) setOs(answer);
    });
    return () => {
      alive = false;
    };
  }, []);
  return {
    os,
    label: platformLabel(os),
    isMacOS: os === "macos",
    isWindows: os === "windows",
    isLinux: os === "linux",
  };
}
