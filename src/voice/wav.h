#pragma once
// 16-bit integer PCM WAV files in memory.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/result.h"

namespace tavimore::voice {

// The canonical 44-byte header for one or two channels; the WAVE_FORMAT_EXTENSIBLE form (PCM sub-format) for
// more. Samples are interleaved by channel and written little-endian.
Result<std::vector<std::uint8_t>> encode_wav_pcm16(std::uint16_t channels, std::uint32_t sample_rate,
                                                   std::span<const std::int16_t> samples);

}  // namespace tavimore::voice
