#pragma once
// Managed state of the microphone recorder and of the voice pill window.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio.h"
#include "platform/windows.h"

namespace tavimore::voice {

// Signed 16-bit samples, channels interleaved; shared with the audio thread under a lock of its own.
struct SampleBuffer {
    std::mutex mutex;
    std::vector<std::int16_t> samples;
};

struct PauseFlag {
    std::mutex mutex;
    bool paused = false;
};

// Lock order: `mutex` first, then the buffer's or the pause flag's. Audio callbacks never take `mutex`.
struct VoiceRecorderState {
    std::mutex mutex;
    std::unique_ptr<platform::AudioInputStream> stream;  // absent while not recording
    std::shared_ptr<SampleBuffer> buffer = std::make_shared<SampleBuffer>();
    std::shared_ptr<PauseFlag> pause = std::make_shared<PauseFlag>();
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
};

struct VoicePillState {
    std::mutex mutex;
    std::optional<platform::LogicalSize> size;  // none until the pill reports its size
    // Grows at every summon from hidden; a delayed re-centring acts only while its number is still current.
    std::atomic<std::uint64_t> summon_generation{0};
};

}  // namespace tavimore::voice
