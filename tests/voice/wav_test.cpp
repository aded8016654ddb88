// The WAV files the recorder hands over: headers byte by byte and the samples.
#include <gtest/gtest.h>

#include <cstring>

#include "voice/wav.h"

namespace tavimore::voice {
namespace {

// Reads four bytes, lowest first: 0x44 0xac 0 0 is 44100. Each byte is widened to unsigned before
// the shift, since a high byte of 0x80 or more moved by 24 would not fit a signed int.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 | static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Takes four bytes as text; the caller must make sure they lie within the file.
std::string tag_at(const std::vector<std::uint8_t>& b, std::size_t at) { return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4); }

TEST(Wav, CanonicalHeaderForMonoAndStereo) {
    const struct {
        std::uint16_t channels;
        std::uint32_t rate;
    } cases[] = {{1, 44100}, {2, 48000}, {1, 16000}};
    // The values cover zero, both signs and both ends of the range. 258 is 0x0102 and is stored as
    // 02 01, which shows the byte order.
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 258};
    for (const auto& c : cases) {
        auto wav = encode_wav_pcm16(c.channels, c.rate, samples);
        ASSERT_TRUE(wav);
        const auto& b = *wav;
        ASSERT_EQ(b.size(), 44u + 12u);
        EXPECT_EQ(tag_at(b, 0), "RIFF");
        // The RIFF size leaves out the tag and the size field themselves: 56 - 8 = 48.
        EXPECT_EQ(u32_at(b, 4), b.size() - 8);
        EXPECT_EQ(tag_at(b, 8), "WAVE");
        EXPECT_EQ(tag_at(b, 12), "fmt ");
        EXPECT_EQ(u32_at(b, 16), 16u);
        EXPECT_EQ(u16_at(b, 20), 1);  // integer PCM
        EXPECT_EQ(u16_at(b, 22), c.channels);
        EXPECT_EQ(u32_at(b, 24), c.rate);
        // Bytes per second: 48000 stereo frames of 2 bytes per channel are 192000. The next field
        // is the size of one frame, 4 bytes for stereo.
        EXPECT_EQ(u32_at(b, 28), c.rate * c.channels * 2u);
        EXPECT_EQ(u16_at(b, 32), c.channels * 2);
        EXPECT_EQ(u16_at(b, 34), 16);
        EXPECT_EQ(tag_at(b, 36), "data");
        EXPECT_EQ(u32_at(b, 40), 12u);
        const std::vector<std::uint8_t> data(b.begin() + 44, b.end());
        EXPECT_EQ(data, (std::vector<std::uint8_t>{0, 0, 1, 0, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x80, 0x02, 0x01}));
    }
}

TEST(Wav, ExtensibleHeaderForMoreThanTwoChannels) {
    auto wav = encode_wav_pcm16(6, 48000, std::vector<std::int16_t>(12, 7));
    ASSERT_TRUE(wav);
    const auto& b = *wav;
    // The format chunk grows from 16 to 40 bytes, which moves the samples from 44 to 68. The 12
    // samples, two frames of six channels, add 24 bytes.
    ASSERT_EQ(b.size(), 68u + 24u);
    EXPECT_EQ(u32_at(b, 4), b.size() - 8);
    EXPECT_EQ(u32_at(b, 16), 40u);
    EXPECT_EQ(u16_at(b, 20), 0xfffe);
    EXPECT_EQ(u16_at(b, 22), 6);
    EXPECT_EQ(u32_at(b, 28), 48000u * 12u);
    EXPECT_EQ(u16_at(b, 32), 12);
    EXPECT_EQ(u16_at(b, 34), 16);
    // Length of the extension that follows: 2 bytes of valid bits, 4 of channel mask and the 16
    // compared below.
    EXPECT_EQ(u16_at(b, 36), 22);
    EXPECT_EQ(u16_at(b, 38), 16);
    // The mask has its six lowest bits set, one for each channel.
    EXPECT_EQ(u32_at(b, 40), 0x3fu);
    const std::uint8_t pcm[16] = {0x01, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
    EXPECT_EQ(std::memcmp(b.data() + 44, pcm, 16), 0);
    EXPECT_EQ(tag_at(b, 60), "data");
    EXPECT_EQ(u32_at(b, 64), 24u);
}

TEST(Wav, HeaderOnlyAndRefusals) {
    // No samples is a valid input and gives a header with a data size of 0.
    auto empty = encode_wav_pcm16(2, 48000, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 44u);
    EXPECT_EQ(u32_at(*empty, 40), 0u);
    // Zero channels or a zero rate is refused even when there is nothing to encode.
    EXPECT_FALSE(encode_wav_pcm16(0, 48000, {}));
    EXPECT_FALSE(encode_wav_pcm16(1, 0, {}));
}

}  // namespace
}  // namespace tavimore::voice
