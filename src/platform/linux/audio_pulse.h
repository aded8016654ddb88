#pragma once
// Recording from the default PulseAudio source (PipeWire's Pulse server too): its name and sample format
// from the server, the samples through a simple record stream read on a thread of the stream's own.
#include <string>

#include "platform/audio.h"

namespace tavimore::platform::linux_desktop {

class PulseAudioInput final : public AudioInput {
public:
    // server: as for pa_context_connect (empty: the default server).
    explicit PulseAudioInput(std::string server = {}) : server_(std::move(server)) {}

    std::optional<AudioDevice> default_input_device() override;
    Result<AudioInputConfig> default_input_config(const AudioDevice& device) override;
    Result<std::unique_ptr<AudioInputStream>> build_input_stream_i16(const AudioDevice& device, std::uint16_t channels,
                                                                    std::uint32_t sample_rate, AudioDataCallback<std::int16_t> data,
                                                                    AudioErrorCallback error) override;
    Result<std::unique_ptr<AudioInputStream>> build_input_stream_f32(const AudioDevice& device, std::uint16_t channels,
                                                                    std::uint32_t sample_rate, AudioDataCallback<float> data,
                                                                    AudioErrorCallback error) override;

private:
    std::string server_;
};

// The sample format of a PulseAudio sample spec name ("s16le", "float32le", ...); none for formats we do
// not name.
std::optional<SampleFormat> sample_format_of_pulse(std::string_view pulse_format);

}  // namespace tavimore::platform::linux_desktop
