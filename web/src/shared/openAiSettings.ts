import { emitTo, invoke } from "../bridge";

/** Told to the main window by a small window that cannot run actions until a provider is chosen. */
export const openAiSettingsEvent = "open-ai-settings";

/** Brings the main window forward on Settings → AI. Failures leave things as they are. */
export async function openAiSettingsInMain(): Promise<void> {
  await emitTo("main", openAiSettingsEvent).catch(() => {});
  await invoke("show_main_window").catch(() => {});
}
