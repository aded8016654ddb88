#pragma once
// How long and how large one read of another program's clipboard content may become. An owner decides how
// fast it serves: one that drips its data, or offers more than anyone copies, would otherwise hold the
// reader for as long as it likes. A new owner ends the read at once: what it replaced is no copy any more.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavimore::platform {

inline constexpr std::size_t kMaxTransferBytes = 64u << 20;
// A read still going after kSlowTransferMs must have brought kMinTransferBytesPerSecond on average: a large
// copy served properly by a busy program goes on, one that drips is given up. None lasts past kMaxTransferMs.
inline constexpr std::int64_t kSlowTransferMs = 5000;
inline constexpr std::size_t kMinTransferBytesPerSecond = 1u << 20;
inline constexpr std::int64_t kMaxTransferMs = 30000;

enum class TransferVerdict { going_on, too_large, too_slow, replaced };

// bytes: announced or received so far; replaced: the clipboard has had a new owner since the read began.
constexpr TransferVerdict judge_transfer(std::int64_t elapsed_ms, std::size_t bytes, bool replaced) {
    if (replaced) return TransferVerdict::replaced;
    if (bytes > kMaxTransferBytes) return TransferVerdict::too_large;
    if (elapsed_ms > kMaxTransferMs) return TransferVerdict::too_slow;
    if (elapsed_ms > kSlowTransferMs && bytes < kMinTransferBytesPerSecond / 1000 * static_cast<std::size_t>(elapsed_ms))
        return TransferVerdict::too_slow;
    return TransferVerdict::going_on;
}

// The one line a reader prints when it gives a copy up for a limit; empty for the other verdicts.
inline std::string give_up_line(TransferVerdict verdict) {
    switch (verdict) {
    case TransferVerdict::too_large:
        return "tavimore: clipboard: gave up a copy larger than " + std::to_string(kMaxTransferBytes >> 20) + " MiB\n";
    case TransferVerdict::too_slow:
        return "tavimore: clipboard: gave up a copy that came too slowly (under " + std::to_string(kMinTransferBytesPerSecond >> 10) +
               " KiB a second after " + std::to_string(kSlowTransferMs / 1000) + " s, or over " + std::to_string(kMaxTransferMs / 1000) +
               " s)\n";
    default:
        return {};
    }
}

}  // namespace tavimore::platform
