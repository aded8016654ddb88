#include "voice/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "image/base64.h"
#include "voice/wav.h"

namespace tavimore::voice {

namespace {

bool paused_now(PauseFlag& pause) {
    std::lock_guard lock(pause.mutex);
    return pause.paused;
}

// Appends what fits under the cap; the rest of the block is dropped without notice.
template <class Sample, class Convert>
void append_block(SampleBuffer& buffer, PauseFlag& pause, std::uint64_t cap, std::span<const Sample> block, Convert convert) {
    if (paused_now(pause)) return;
    std::lock_guard lock(buffer.mutex);
    const std::uint64_t held = buffer.samples.size();
    const std::uint64_t room = held >= cap ? 0 : cap - held;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(room, block.size()));
    buffer.samples.reserve(buffer.samples.size() + n);
    std::ranges::transform(block.first(n), std::back_inserter(buffer.samples), convert);
}

}  // namespace

Json recording_json(const Recording& recording) {
    Json out = Json::object();
    out["durationSecs"] = recording.duration_secs;
    out["audioBase64"] = recording.audio_base64;
    out["mime"] = "audio/wav";
    return out;
}

std::int16_t f32_sample_to_i16(float sample) {
    if (std::isnan(sample)) return 0;
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::trunc(clamped * 32767.0f));
}

void record_i16_samples(SampleBuffer& buffer, PauseFlag& pause, std::uint64_t cap, std::span<const std::int16_t> block) {
    append_block(buffer, pause, cap, block, [](std::int16_t s) { return s; });
}

void record_f32_samples(SampleBuffer& buffer, PauseFlag& pause, std::uint64_t cap, std::span<const float> block) {
    append_block(buffer, pause, cap, block, f32_sample_to_i16);
}

void voice_stream_error(const std::string& error) { std::fprintf(stderr, "voice input stream error: %s\n", error.c_str()); }

Result<void> start_recording(VoiceRecorderState& state, platform::AudioInput* audio) {
    std::lock_guard lock(state.mutex);
    if (state.stream) return {};
    std::optional<platform::AudioDevice> device;
    if (audio != nullptr) device = audio->default_input_device();
    if (!device) return fail("No microphone found");
    auto config = audio->default_input_config(*device);
    if (!config) return fail(config.error());

    auto buffer = std::make_shared<SampleBuffer>();
    auto pause = std::make_shared<PauseFlag>();
    const std::uint64_t cap = static_cast<std::uint64_t>(config->sample_rate) * config->channels * kMaxRecordingSeconds;

    Result<std::unique_ptr<platform::AudioInputStream>> stream = fail("");
    switch (config->format) {
        case platform::SampleFormat::I16:
            stream = audio->build_input_stream_i16(
                *device, config->channels, config->sample_rate,
                [buffer, pause, cap](std::span<const std::int16_t> block) { record_i16_samples(*buffer, *pause, cap, block); },
                voice_stream_error);
            break;
        case platform::SampleFormat::F32:
            stream = audio->build_input_stream_f32(
                *device, config->channels, config->sample_rate,
                [buffer, pause, cap](std::span<const float> block) { record_f32_samples(*buffer, *pause, cap, block); },
                voice_stream_error);
            break;
        default:
            return fail("Unsupported sample format: " + std::string(platform::sample_format_name(config->format)));
    }
    if (!stream) return fail(stream.error());
    if (auto played = (*stream)->play(); !played) return fail(played.error());

    state.stream = std::move(*stream);
    state.buffer = std::move(buffer);
    state.pause = std::move(pause);
    state.sample_rate = config->sample_rate;
    state.channels = config->channels;
    return {};
}

void set_recording_paused(VoiceRecorderState& state, bool paused) {
    std::lock_guard lock(state.mutex);
    std::lock_guard flag(state.pause->mutex);
    state.pause->paused = paused;
}

void cancel_recording(VoiceRecorderState& state) {
    std::lock_guard lock(state.mutex);
    state.stream.reset();
    std::lock_guard samples(state.buffer->mutex);
    state.buffer->samples.clear();
    state.buffer->samples.shrink_to_fit();
}

Result<Recording> stop_recording(VoiceRecorderState& state) {
    std::lock_guard lock(state.mutex);
    state.stream.reset();  // no buffer arrives after this
    std::vector<std::int16_t> samples;
    {
        std::lock_guard guard(state.buffer->mutex);
        samples.swap(state.buffer->samples);
    }
    // Before any recording there is no rate to describe; a header with rate 0 would be no WAV at all.
    if (state.sample_rate == 0 || state.channels == 0) return fail("No recording to stop.");
    const std::uint64_t frames_per_second = static_cast<std::uint64_t>(state.channels) * state.sample_rate;
    auto wav = encode_wav_pcm16(state.channels, state.sample_rate, samples);
    if (!wav) return fail(wav.error());
    return Recording{samples.size() / frames_per_second, image::encode_base64(*wav)};
}

bool recording_active(VoiceRecorderState& state) {
    std::lock_guard lock(state.mutex);
    return state.stream != nullptr;
}

}  // namespace tavimore::voice
