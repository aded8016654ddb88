/*
 * Finds the default recording source of a PulseAudio server and records from it. Questions about
 * devices go through a ServerQuery, which lives for one call and runs its own main loop on the
 * caller's thread, within a time limit. Recording uses a separate pa_simple connection owned by a
 * PulseStream: play() starts its thread, which hands blocks of samples to the data callback until
 * the stream is destroyed or a read fails. Both build methods go through open_stream and differ
 * only in the sample type.
 */
#include "platform/linux/audio_pulse.h"

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tavimore::platform::linux_desktop {

namespace {

constexpr const char* kClientName = "Bexona Tavimore";
// Limit of one wait, not of a whole query: connecting and the question after it get 3 seconds
// each, so default_input_device() may block for about 6.
constexpr auto kServerTimeout = std::chrono::seconds(3);
constexpr pa_usec_t kFragmentUsec = 20'000;  // how much audio one read waits for

// A short-lived connection to the server for questions about its devices.
class ServerQuery {
public:
    // Blocks until the context is ready, has failed or the time is up. A failure is not reported
    // here, so callers check ready() before they ask anything. PA_CONTEXT_NOAUTOSPAWN keeps a mere
    // question from starting a server.
    explicit ServerQuery(const std::string& server) : loop_(pa_mainloop_new()) {
        context_ = pa_context_new(pa_mainloop_get_api(loop_), kClientName);
        if (pa_context_connect(context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        run_until([this] {
            const auto state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
    }
    ~ServerQuery() {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
    }
    ServerQuery(const ServerQuery&) = delete;
    ServerQuery& operator=(const ServerQuery&) = delete;

    bool ready() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }
    std::string error() const { return pa_strerror(pa_context_errno(context_)); }

    std::optional<std::string> default_source() {
        std::optional<std::string> name;
        wait(pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* info, void* out) {
                if (info != nullptr && info->default_source_name != nullptr)
                    static_cast<std::optional<std::string>*>(out)->emplace(info->default_source_name);
            },
            &name));
        return name;
    }

    std::optional<pa_sample_spec> source_spec(const std::string& source) {
        std::optional<pa_sample_spec> spec;
        wait(pa_context_get_source_info_by_name(
            context_, source.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* out) {
                // The answer ends with one more call where eol is not 0 and info is null; only the
                // call before it carries the sample spec.
                if (eol == 0 && info != nullptr) static_cast<std::optional<pa_sample_spec>*>(out)->emplace(info->sample_spec);
            },
            &spec));
        return spec;
    }

private:
    // The callbacks run inside this wait, on the caller's thread, so their results need no lock. A
    // null operation is a request that could not be issued, and the caller's optional stays empty.
    void wait(pa_operation* operation) {
        if (operation == nullptr) return;
        run_until([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        pa_operation_unref(operation);
    }
    // Runs the loop until done() or the server took too long.
    void run_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Iterating without blocking lets the deadline be checked about every 2 ms; a blocking
            // call could sit past it while the server is silent.
            if (pa_mainloop_iterate(loop_, 0, nullptr) < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    pa_mainloop* loop_;
    pa_context* context_ = nullptr;
};

// A record stream read on its own thread, once play() starts it.
template <class Sample>
class PulseStream final : public AudioInputStream {
public:
    PulseStream(pa_simple* stream, std::size_t fragment_samples, AudioDataCallback<Sample> data, AudioErrorCallback error)
        : stream_(stream), fragment_samples_(fragment_samples), data_(std::move(data)), error_(std::move(error)) {}
    // Joins the reader before freeing the connection it reads from. A read under way has to return
    // first, normally within one block of about 20 ms. This must not run inside the stream's own
    // callbacks, where the thread would join itself.
    ~PulseStream() override {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        pa_simple_free(stream_);
    }

    Result<void> play() override {
        // A second call changes nothing: the thread stays joinable until the destructor, even once
        // its loop has ended on an error.
        if (reader_.joinable()) return {};
        reader_ = std::thread([this] { read_loop(); });
        return {};
    }

private:
    void read_loop() {
        std::vector<Sample> block(fragment_samples_);
        while (!stop_) {
            int err = 0;
            if (pa_simple_read(stream_, block.data(), block.size() * sizeof(Sample), &err) < 0) {
                error_(pa_strerror(err));
                return;  // the connection is gone; nothing more will come
            }
            // stop_ may have been set while the read was blocking; that block is dropped.
            if (!stop_) data_(block);
        }
    }

    pa_simple* stream_;
    std::size_t fragment_samples_;
    AudioDataCallback<Sample> data_;
    AudioErrorCallback error_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Sample and format must describe the same type, since the bytes read are taken as Samples without
// a check. On success the PulseStream owns the connection.
template <class Sample>
Result<std::unique_ptr<AudioInputStream>> open_stream(const std::string& server, const AudioDevice& device, std::uint16_t channels,
                                                      std::uint32_t sample_rate, pa_sample_format_t format,
                                                      AudioDataCallback<Sample> data, AudioErrorCallback error) {
    // Checked before the cast to 8 bits below, where 257 channels would turn into 1.
    if (channels == 0 || channels > PA_CHANNELS_MAX) return fail("unsupported channel count");
    const pa_sample_spec spec{format, sample_rate, static_cast<std::uint8_t>(channels)};
    if (pa_sample_spec_valid(&spec) == 0) return fail("invalid sample format");
    const std::size_t fragment_bytes = pa_usec_to_bytes(kFragmentUsec, &spec);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(fragment_bytes);
    int err = 0;
    pa_simple* stream = pa_simple_new(server.empty() ? nullptr : server.c_str(), kClientName, PA_STREAM_RECORD, device.name.c_str(),
                                      "voice note", &spec, nullptr, &attr, &err);
    if (stream == nullptr) return fail(pa_strerror(err));
    // Rounds down to whole frames so that a block never splits one, but keeps at least one frame.
    // Stereo float at 48000 Hz: 20 ms are 7680 bytes, so 1920 samples or 960 per channel. Mono at
    // 40 Hz gives 0 bytes, and the block is 1 sample.
    const std::size_t samples = std::max<std::size_t>(channels, fragment_bytes / sizeof(Sample) / channels * channels);
    return std::unique_ptr<AudioInputStream>(std::make_unique<PulseStream<Sample>>(stream, samples, std::move(data), std::move(error)));
}

}  // namespace

// Big-endian names such as s16be give none, and default_input_config() then fails with the name in
// its message.
std::optional<SampleFormat> sample_format_of_pulse(std::string_view pulse_format) {
    if (pulse_format == "s16le") return SampleFormat::I16;
    if (pulse_format == "float32le") return SampleFormat::F32;
    if (pulse_format == "s32le" || pulse_format == "s24-32le") return SampleFormat::I32;
    if (pulse_format == "u8") return SampleFormat::U8;
    return std::nullopt;
}

std::optional<AudioDevice> PulseAudioInput::default_input_device() {
    ServerQuery query(server_);
    if (!query.ready()) return std::nullopt;
    auto name = query.default_source();
    if (!name || name->empty()) return std::nullopt;
    return AudioDevice{*name};
}

Result<AudioInputConfig> PulseAudioInput::default_input_config(const AudioDevice& device) {
    ServerQuery query(server_);
    if (!query.ready()) return fail("PulseAudio server unavailable: " + query.error());
    auto spec = query.source_spec(device.name);
    if (!spec) return fail("the input device is no longer available");
    const std::string name = pa_sample_format_to_string(spec->format);
    auto format = sample_format_of_pulse(name);
    if (!format) return fail("Unsupported sample format: " + name);
    return AudioInputConfig{spec->rate, spec->channels, *format};
}

Result<std::unique_ptr<AudioInputStream>> PulseAudioInput::build_input_stream_i16(const AudioDevice& device, std::uint16_t channels,
                                                                                 std::uint32_t sample_rate,
                                                                                 AudioDataCallback<std::int16_t> data,
                                                                                 AudioErrorCallback error) {
    // The server converts from the source's own format, so this need not be the one
    // default_input_config() reported.
    return open_stream<std::int16_t>(server_, device, channels, sample_rate, PA_SAMPLE_S16LE, std::move(data), std::move(error));
}

Result<std::unique_ptr<AudioInputStream>> PulseAudioInput::build_input_stream_f32(const AudioDevice& device, std::uint16_t channels,
                                                                                 std::uint32_t sample_rate, AudioDataCallback<float> data,
                                                                                 AudioErrorCallback error) {
    return open_stream<float>(server_, device, channels, sample_rate, PA_SAMPLE_FLOAT32LE, std::move(data), std::move(error));
}

}  // namespace tavimore::platform::linux_desktop
