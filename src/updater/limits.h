#pragma once
// Bounds on what the update server sends.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tavimore::updater {

inline constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxUpdateBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxSignatureFileBytes = 4096;  // a minisign key or signature file's text
inline constexpr std::chrono::milliseconds kCheckTimeout{30'000};
inline constexpr std::chrono::milliseconds kDownloadTimeout{30 * 60'000};
inline constexpr std::chrono::milliseconds kConnectTimeout{30'000};
// A download that moves fewer bytes a second than this for kStallTimeout has stalled and fails.
inline constexpr std::uint32_t kStallBytesPerSecond = 1024;
inline constexpr std::chrono::seconds kStallTimeout{30};

}  // namespace tavimore::updater
