#pragma once
// The microphone recorder behind the voice commands: default input device in its default format, every
// sample kept as signed 16-bit, at most five minutes in memory, pause by dropping audio, stop to a WAV file.
#include <cstdint>
#include <span>
#include <string>

#include "framework/json.h"
#include "framework/result.h"
#include "platform/audio.h"
#include "voice/voice_state.h"

namespace tavimore::voice {

inline constexpr std::uint64_t kMaxRecordingSeconds = 300;

struct Recording {
    std::uint64_t duration_secs = 0;
    std::string audio_base64;  // the WAV file
};
// {durationSecs, audioBase64, mime: "audio/wav"}
Json recording_json(const Recording& recording);

// Starts recording unless a stream is already running (then it changes nothing). `audio` may be null: no
// microphone.
Result<void> start_recording(VoiceRecorderState& state, platform::AudioInput* audio);
void set_recording_paused(VoiceRecorderState& state, bool paused);
// Closes the stream and discards the samples.
void cancel_recording(VoiceRecorderState& state);
// Closes the stream and hands over everything recorded since the start.
Result<Recording> stop_recording(VoiceRecorderState& state);
bool recording_active(VoiceRecorderState& state);

// ---- the stream's callbacks (on the audio thread)
// Clamped to [-1, 1], times 32767, truncated toward zero; NaN gives 0.
std::int16_t f32_sample_to_i16(float sample);
void record_i16_samples(SampleBuffer& buffer, PauseFlag& pause, std::uint64_t cap, std::span<const std::int16_t> block);
void record_f32_samples(SampleBuffer& buffer, PauseFlag& pause, std::uint64_t cap, std::span<const float> block);
void voice_stream_error(const std::string& error);

}  // namespace tavimore::voice
