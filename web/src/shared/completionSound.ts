export const completionSoundUrl = "/sounds/complete.wav";
const volume = 0.3;

let audio: HTMLAudioElement | undefined;

/** Plays the completion chime; a new completion restarts it. Failures stay silent. */
export function playCompletionSound(): void {
  try {
    audio ??= new Audio(completionSoundUrl);
    audio.volume = volume;
    audio.currentTime = 0;
    const playing = audio.play();
    if (playing) playing.catch(() => {});
  } catch {
    // no audio facility: stay silent
  }
}
