import { invoke } from "../bridge";

export async function relaunch(): Promise<void> {
  await invoke("plugin:process|restart");
}
