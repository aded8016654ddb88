// The PulseAudio input without a server to talk to, and its sample-format names.
#include <gtest/gtest.h>

#include "platform/linux/audio_pulse.h"
#include "voice/recorder.h"

namespace tavimore::platform::linux_desktop {
namespace {

TEST(PulseAudio, SampleFormatNames) {
    const struct {
        const char* pulse;
        std::optional<SampleFormat> format;
    } cases[] = {{"s16le", SampleFormat::I16}, {"float32le", SampleFormat::F32}, {"s32le", SampleFormat::I32},
                 {"u8", SampleFormat::U8},     {"s24le", std::nullopt},         {"ulaw", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(sample_format_of_pulse(c.pulse), c.format) << c.pulse;
}

TEST(PulseAudio, NoServerMeansNoMicrophone) {
    PulseAudioInput audio("unix:/nonexistent/tavimore-test/native");
    EXPECT_EQ(audio.default_input_device(), std::nullopt);
    auto config = audio.default_input_config(AudioDevice{"any"});
    ASSERT_FALSE(config);
    EXPECT_TRUE(config.error().starts_with("PulseAudio server unavailable: ")) << config.error();
    voice::VoiceRecorderState state;
    EXPECT_EQ(voice::start_recording(state, &audio).error(), "No microphone found");
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
