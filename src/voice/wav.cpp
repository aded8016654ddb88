#include "voice/wav.h"

#include <array>
#include <limits>

namespace tavimore::voice {

namespace {

class Writer {
public:
    explicit Writer(std::size_t capacity) { bytes_.reserve(capacity); }
    void tag(const char (&text)[5]) { bytes_.insert(bytes_.end(), text, text + 4); }
    void u16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xff));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xffff));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void raw(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71, as stored in the file.
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xfffe;

// The first `channels` speaker positions; none named beyond the eighteen the format defines.
std::uint32_t channel_mask(std::uint16_t channels) { return channels <= 18 ? (1u << channels) - 1u : 0u; }

}  // namespace

Result<std::vector<std::uint8_t>> encode_wav_pcm16(std::uint16_t channels, std::uint32_t sample_rate,
                                                   std::span<const std::int16_t> samples) {
    if (channels == 0) return fail("WAV needs at least one channel");
    if (sample_rate == 0) return fail("WAV needs a sample rate above 0");
    const bool extensible = channels > 2;
    const std::uint32_t fmt_size = extensible ? 40 : 16;
    const std::uint64_t data_size = static_cast<std::uint64_t>(samples.size()) * 2;
    const std::uint64_t riff_size = 4 + (8 + fmt_size) + (8 + data_size);
    const std::uint64_t byte_rate = static_cast<std::uint64_t>(sample_rate) * channels * 2;
    if (riff_size > std::numeric_limits<std::uint32_t>::max() || byte_rate > std::numeric_limits<std::uint32_t>::max())
        return fail("recording too large for a WAV file");

    Writer w(static_cast<std::size_t>(riff_size + 8));
    w.tag("RIFF");
    w.u32(static_cast<std::uint32_t>(riff_size));
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(fmt_size);
    w.u16(extensible ? kFormatExtensible : kFormatPcm);
    w.u16(channels);
    w.u32(sample_rate);
    w.u32(static_cast<std::uint32_t>(byte_rate));
    w.u16(static_cast<std::uint16_t>(channels * 2));
    w.u16(16);
    if (extensible) {
        w.u16(22);  // size of the extension
        w.u16(16);  // valid bits per sample
        w.u32(channel_mask(channels));
        w.raw(kPcmSubFormat);
    }
    w.tag("data");
    w.u32(static_cast<std::uint32_t>(data_size));
    for (const std::int16_t s : samples) w.u16(static_cast<std::uint16_t>(s));
    return w.take();
}

}  // namespace tavimore::voice
