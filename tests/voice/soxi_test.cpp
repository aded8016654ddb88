// The WAV files the recorder hands over, read by an outside program (sox's soxi): rate, channels, duration.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "image/base64.h"
#include "platform/sim/sim_audio.h"
#include "support/temp_dir.h"
#include "voice/recorder.h"

namespace tavimore::voice {
namespace {

// The shell's own lookup gives the answer through its exit status; its output is discarded.
bool soxi_installed() { return std::system("command -v soxi >/dev/null 2>&1") == 0; }

// Runs soxi with one option and returns the trimmed text. Error output is merged in, so when soxi
// refuses a file its message appears in the failed comparison. If the command cannot be started
// the result is empty.
std::string soxi(const std::string& option, const std::filesystem::path& file) {
    const std::string command = "soxi " + option + " '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(WavForSoxi, RateChannelsAndDurationAreRead) {
    if (!soxi_installed()) GTEST_SKIP() << "soxi (sox) is not installed: the WAV files are not checked by an outside reader";
    // Durations are frames over rate: 33075 / 22050 = 1.5. The six-channel case makes the outside
    // reader take the longer extensible header.
    const struct {
        std::uint32_t rate;
        std::uint16_t channels;
        std::size_t frames;
        const char* duration;
    } cases[] = {{22050, 2, 33075, "1.500000"}, {48000, 1, 24000, "0.500000"}, {16000, 6, 32000, "2.000000"}};
    testing::TempDir temp;
    for (const auto& c : cases) {
        platform::sim::SimAudio audio;
        audio.set_config({c.rate, c.channels, platform::SampleFormat::F32});
        VoiceRecorderState state;
        ASSERT_TRUE(start_recording(state, &audio));
        // A frame holds one sample for each channel, so 33075 stereo frames need 66150 values.
        ASSERT_TRUE(audio.play(std::vector<float>(c.frames * c.channels, 0.25f)));
        auto recording = stop_recording(state);
        ASSERT_TRUE(recording);
        // The channel counts differ between the cases, so each one writes a file of its own.
        const auto file = temp.path() / ("note-" + std::to_string(c.channels) + ".wav");
        const auto bytes = *image::decode_base64(recording->audio_base64);
        // The unnamed stream closes at the end of the statement, which puts all the bytes on disk
        // before soxi opens the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(soxi("-r", file), std::to_string(c.rate));
        EXPECT_EQ(soxi("-c", file), std::to_string(c.channels));
        // The input was float, but the recorder stores 16-bit integers.
        EXPECT_EQ(soxi("-b", file), "16");
        EXPECT_EQ(soxi("-e", file), "Signed Integer PCM");
        EXPECT_EQ(soxi("-D", file), c.duration);
    }
}

}  // namespace
}  // namespace tavimore::voice
