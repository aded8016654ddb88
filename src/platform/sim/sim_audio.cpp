/*
 * Feeds the test's sample blocks to the input stream that was built last. build puts the callbacks
 * into a Live shared by SimAudio and the returned SimAudioStream, and the stream is current only
 * while both hold the same one. Starting it plays the script; after that, blocks and errors go
 * straight to its callbacks. The mutex is held during callbacks, so they must not call methods
 * here that lock it, and a stream must be destroyed before its SimAudio.
 */
#include "platform/sim/sim_audio.h"

namespace tavimore::platform::sim {

// build sets just one of the two data callbacks; the empty one tells deliver_locked that a block
// has the wrong sample type.
struct SimAudio::Live {
    AudioDataCallback<std::int16_t> on_i16;
    AudioDataCallback<float> on_f32;
    AudioErrorCallback on_error;
    bool playing = false;
};

class SimAudioStream final : public AudioInputStream {
public:
    SimAudioStream(SimAudio& audio, std::shared_ptr<SimAudio::Live> live) : audio_(audio), live_(std::move(live)) {}
    ~SimAudioStream() override {
        // Taking the lock waits for a running callback to finish, so none runs once the destructor
        // is done. The comparison keeps an old stream from closing the one that replaced it.
        std::lock_guard lock(audio_.mutex_);
        if (audio_.live_ == live_) audio_.live_.reset();
    }

    Result<void> play() override {
        if (auto injected = audio_.failures_.take("play")) return fail(*injected);
        std::lock_guard lock(audio_.mutex_);
        if (audio_.live_ != live_) return fail("the stream was replaced");
        // Must be set before the script is played, as deliver_locked refuses a stream that is not
        // playing.
        live_->playing = true;
        // The script is taken out, so it is played only once. Blocks of the other sample type are
        // dropped, since the result of deliver_locked is ignored here.
        auto blocks = std::move(audio_.script_);
        audio_.script_.clear();
        for (const auto& block : blocks) audio_.deliver_locked(block);
        return {};
    }

private:
    SimAudio& audio_;
    std::shared_ptr<SimAudio::Live> live_;
};

SimAudio::SimAudio() : device_(AudioDevice{"Simulated microphone"}), config_{48000, 2, SampleFormat::I16} {}

SimAudio::~SimAudio() = default;

std::optional<AudioDevice> SimAudio::default_input_device() {
    std::lock_guard lock(mutex_);
    return device_;
}

Result<AudioInputConfig> SimAudio::default_input_config(const AudioDevice&) {
    if (auto injected = failures_.take("default_input_config")) return fail(*injected);
    std::lock_guard lock(mutex_);
    return config_;
}

template <class Sample>
Result<std::unique_ptr<AudioInputStream>> SimAudio::build(AudioDataCallback<Sample> data, AudioErrorCallback error) {
    if (auto injected = failures_.take("build_input_stream")) return fail(*injected);
    auto live = std::make_shared<Live>();
    if constexpr (std::is_same_v<Sample, float>)
        live->on_f32 = std::move(data);
    else
        live->on_i16 = std::move(data);
    live->on_error = std::move(error);
    {
        std::lock_guard lock(mutex_);
        // Displaces any earlier stream: it gets no more blocks, and its play fails.
        live_ = live;
    }
    return std::unique_ptr<AudioInputStream>(std::make_unique<SimAudioStream>(*this, std::move(live)));
}

// Channel count and sample rate are ignored: the callback gets the blocks exactly as the test
// supplies them.
Result<std::unique_ptr<AudioInputStream>> SimAudio::build_input_stream_i16(const AudioDevice&, std::uint16_t, std::uint32_t,
                                                                          AudioDataCallback<std::int16_t> data, AudioErrorCallback error) {
    return build<std::int16_t>(std::move(data), std::move(error));
}

Result<std::unique_ptr<AudioInputStream>> SimAudio::build_input_stream_f32(const AudioDevice&, std::uint16_t, std::uint32_t,
                                                                          AudioDataCallback<float> data, AudioErrorCallback error) {
    return build<float>(std::move(data), std::move(error));
}

void SimAudio::set_device(std::optional<AudioDevice> device) {
    std::lock_guard lock(mutex_);
    device_ = std::move(device);
}

void SimAudio::set_config(AudioInputConfig config) {
    std::lock_guard lock(mutex_);
    config_ = config;
}

void SimAudio::script(std::vector<SimAudioBlock> blocks) {
    std::lock_guard lock(mutex_);
    // Replaces blocks that have not been played yet instead of adding to them.
    script_ = std::move(blocks);
}

// The caller must hold mutex_. False means that nothing was delivered.
bool SimAudio::deliver_locked(const SimAudioBlock& block) {
    if (!live_ || !live_->playing) return false;
    if (const auto* ints = std::get_if<std::vector<std::int16_t>>(&block)) {
        if (!live_->on_i16) return false;
        live_->on_i16(*ints);
        return true;
    }
    const auto& floats = std::get<std::vector<float>>(block);
    if (!live_->on_f32) return false;
    live_->on_f32(floats);
    return true;
}

bool SimAudio::play(const SimAudioBlock& block) {
    std::lock_guard lock(mutex_);
    return deliver_locked(block);
}

bool SimAudio::raise_error(const std::string& error) {
    std::lock_guard lock(mutex_);
    if (!live_ || !live_->playing) return false;
    // The stream stays marked as playing, so blocks can still follow an error.
    live_->on_error(error);
    return true;
}

bool SimAudio::streaming() const {
    std::lock_guard lock(mutex_);
    return live_ != nullptr && live_->playing;
}

}  // namespace tavimore::platform::sim
