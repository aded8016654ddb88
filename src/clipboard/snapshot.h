#pragma once
// A byte-exact copy of the clipboard's formats, taken before a simulated copy or paste and put back after.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/clipboard.h"

namespace tavimore::clipboard {

inline constexpr std::size_t kMaxSnapshotFormatBytes = 10'485'760;

struct ClipboardSnapshot {
    std::vector<platform::ClipboardFormat> entries;  // in the owner's order
};

// Absent only when the clipboard cannot be reached; formats that cannot be read, are empty or larger than
// 10 MiB are left out.
std::optional<ClipboardSnapshot> snapshot_clipboard(platform::Clipboard& clipboard);

// Replaces the content with the snapshot's formats (an empty snapshot empties the clipboard). Never fails
// outwardly: an unreachable clipboard keeps what it has.
void restore_clipboard(platform::Clipboard& clipboard, const ClipboardSnapshot& snapshot);

}  // namespace tavimore::clipboard
