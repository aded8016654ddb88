#pragma once
// A simulated microphone: the test picks the device and its format, and plays blocks of samples into the
// running stream (a scripted set is played as soon as the stream starts).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "platform/audio.h"
#include "platform/sim/sim_failures.h"

namespace tavimore::platform::sim {

using SimAudioBlock = std::variant<std::vector<std::int16_t>, std::vector<float>>;

class SimAudio final : public AudioInput {
public:
    SimAudio();
    ~SimAudio() override;

    std::optional<AudioDevice> default_input_device() override;
    Result<AudioInputConfig> default_input_config(const AudioDevice& device) override;
    Result<std::unique_ptr<AudioInputStream>> build_input_stream_i16(const AudioDevice& device, std::uint16_t channels,
                                                                    std::uint32_t sample_rate, AudioDataCallback<std::int16_t> data,
                                                                    AudioErrorCallback error) override;
    Result<std::unique_ptr<AudioInputStream>> build_input_stream_f32(const AudioDevice& device, std::uint16_t channels,
                                                                    std::uint32_t sample_rate, AudioDataCallback<float> data,
                                                                    AudioErrorCallback error) override;

    // ---- the test's side
    void set_device(std::optional<AudioDevice> device);  // none: no microphone
    void set_config(AudioInputConfig config);             // default: 48000 Hz, 2 channels, I16
    // Blocks played into the next stream as soon as it starts.
    void script(std::vector<SimAudioBlock> blocks);
    // Plays one block into the running stream, as the audio thread would; false when no stream is playing or
    // the block's sample type is not the stream's.
    bool play(const SimAudioBlock& block);
    bool raise_error(const std::string& error);
    bool streaming() const;
    // Operations: "default_input_config", "build_input_stream", "play".
    SimFailures& failures() { return failures_; }

    struct Live;  // the stream that is playing

private:
    template <class Sample>
    Result<std::unique_ptr<AudioInputStream>> build(AudioDataCallback<Sample> data, AudioErrorCallback error);
    bool deliver_locked(const SimAudioBlock& block);

    friend class SimAudioStream;
    mutable std::mutex mutex_;  // held while a callback runs, so a closed stream never sees one
    std::optional<AudioDevice> device_;
    AudioInputConfig config_;
    std::vector<SimAudioBlock> script_;
    std::shared_ptr<Live> live_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
