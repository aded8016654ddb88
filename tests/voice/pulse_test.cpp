// The PulseAudio input: its sample-format names, no server, and a private server whose default source is a sine wave.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/linux/audio_pulse.h"
#include "pulse_server.h"
#include "support/eventually.h"
#include "voice/recorder.h"

namespace tavimore::platform::linux_desktop {
namespace {

// Formats without a counterpart give no value instead of a near match: s24le is not treated as
// 32-bit.
TEST(PulseAudio, SampleFormatNames) {
    const struct {
        const char* pulse;
        std::optional<SampleFormat> format;
    } cases[] = {{"s16le", SampleFormat::I16}, {"float32le", SampleFormat::F32}, {"s32le", SampleFormat::I32},
                 {"u8", SampleFormat::U8},     {"s24le", std::nullopt},         {"ulaw", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(sample_format_of_pulse(c.pulse), c.format) << c.pulse;
}

TEST(PulseAudio, NoServerMeansNoMicrophone) {
    // The explicit socket path does not exist, so the result is the same on a machine that has a
    // sound server running.
    PulseAudioInput audio("unix:/nonexistent/tavimore-test/native");
    EXPECT_EQ(audio.default_input_device(), std::nullopt);
    auto config = audio.default_input_config(AudioDevice{"any"});
    ASSERT_FALSE(config);
    EXPECT_TRUE(config.error().starts_with("PulseAudio server unavailable: ")) << config.error();
    voice::VoiceRecorderState state;
    // The recorder sees no default device and reports that, not the server error above.
    EXPECT_EQ(voice::start_recording(state, &audio).error(), "No microphone found");
}

TEST(PulseAudio, RecordsTheDefaultSourceUntilTheStreamIsDropped) {
    voice::testing::PulseServer server;
    // A machine without the server skips the test; it does not fail it.
    if (!server.running()) GTEST_SKIP() << "pulseaudio is not installed or did not start: recording is not tested";
    PulseAudioInput audio(server.address());
    auto device = audio.default_input_device();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name, "tavimore_sine");
    auto config = audio.default_input_config(*device);
    ASSERT_TRUE(config) << config.error();
    // The rate matches the one given to the sine source in the server's script.
    EXPECT_EQ(config->sample_rate, 16000u);
    EXPECT_EQ(config->channels, 1u);

    // A tenth of a second of the sine wave, in 16-bit samples.
    auto enough = std::make_shared<std::promise<void>>();
    // The callback holds its own shares of the promise and the samples, so both last as long as
    // the stream may use them.
    auto got = enough->get_future();
    auto samples = std::make_shared<std::vector<std::int16_t>>();
    // Both flags are captured by reference and declared before the stream, so an early return
    // destroys the stream first.
    std::atomic<int> calls_after_close{0};
    std::atomic<bool> closed{false};
    auto stream = audio.build_input_stream_i16(
        *device, 1, 16000,
        [&, enough, samples](std::span<const std::int16_t> block) {
            if (closed) ++calls_after_close;
            // A promise may be set once, so blocks after the 1600th sample are ignored. The block
            // that crosses the limit is added whole, and the total can exceed 1600.
            if (samples->size() >= 1600) return;
            samples->insert(samples->end(), block.begin(), block.end());
            if (samples->size() >= 1600) enough->set_value();
        },
        [](const std::string&) {});
    ASSERT_TRUE(stream) << stream.error();
    ASSERT_TRUE((*stream)->play());
    ASSERT_EQ(got.wait_for(test::kResultWait), std::future_status::ready) << "no audio arrived";
    // Drops the stream itself, while the result that held it stays. The flag is set afterwards, so
    // a callback that runs during the drop is not counted as late.
    stream->reset();
    closed = true;
    EXPECT_EQ(calls_after_close.load(), 0);
    // The projection compares magnitudes but max returns the sample with its sign, so a negative
    // peak needs abs again below.
    const auto loudest = std::ranges::max(*samples, {}, [](std::int16_t s) { return std::abs(s); });
    EXPECT_GT(std::abs(loudest), 1000);  // a sine wave, not silence
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
