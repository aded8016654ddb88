#pragma once
// Audio input from the default microphone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace tavimore::platform {

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

constexpr std::string_view sample_format_name(SampleFormat format) {
    switch (format) {
        case SampleFormat::I8: return "I8";
        case SampleFormat::I16: return "I16";
        case SampleFormat::I32: return "I32";
        case SampleFormat::I64: return "I64";
        case SampleFormat::U8: return "U8";
        case SampleFormat::U16: return "U16";
        case SampleFormat::U32: return "U32";
        case SampleFormat::U64: return "U64";
        case SampleFormat::F32: return "F32";
        case SampleFormat::F64: return "F64";
    }
    return "unknown";
}

struct AudioInputConfig {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    SampleFormat format = SampleFormat::I16;
};

struct AudioDevice {
    std::string name;
};

// A running input stream. Destroying it ends the capture: once the destructor returns, no callback of the
// stream runs any more.
class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;
    virtual Result<void> play() = 0;
};

// Callbacks run on the audio system's own thread, one call per delivered buffer of interleaved samples.
template <class Sample>
using AudioDataCallback = std::function<void(std::span<const Sample>)>;
using AudioErrorCallback = std::function<void(const std::string& error)>;

class AudioInput {
public:
    virtual ~AudioInput() = default;

    virtual std::optional<AudioDevice> default_input_device() = 0;
    virtual Result<AudioInputConfig> default_input_config(const AudioDevice& device) = 0;
    // A stream with the device's default buffer size and no time-out; it delivers nothing before play().
    virtual Result<std::unique_ptr<AudioInputStream>> build_input_stream_i16(const AudioDevice& device, std::uint16_t channels,
                                                                            std::uint32_t sample_rate,
                                                                            AudioDataCallback<std::int16_t> data,
                                                                            AudioErrorCallback error) = 0;
    virtual Result<std::unique_ptr<AudioInputStream>> build_input_stream_f32(const AudioDevice& device, std::uint16_t channels,
                                                                            std::uint32_t sample_rate, AudioDataCallback<float> data,
                                                                            AudioErrorCallback error) = 0;
};

}  // namespace tavimore::platform
