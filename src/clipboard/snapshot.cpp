/*
 * Walks the clipboard's format names, keeps the bytes that pass the filters and later writes the
 * kept list back in one call. A format left out here is therefore missing after a restore.
 */
#include "clipboard/snapshot.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavimore::clipboard {

namespace {
// X11 selection targets that describe the transfer rather than hold content.
constexpr std::array<std::string_view, 6> kMetaTargets = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INCR"};
}

std::optional<ClipboardSnapshot> snapshot_clipboard(platform::Clipboard& clipboard) {
    auto names = clipboard.formats();
    if (!names) return std::nullopt;
    ClipboardSnapshot snapshot;
    for (const auto& name : *names) {
        if (std::find(kMetaTargets.begin(), kMetaTargets.end(), name) != kMetaTargets.end()) continue;
        auto bytes = clipboard.read_format(name);
        // The limit is inclusive: 10,485,760 bytes are kept, one more is skipped. A skipped format
        // does not end the loop.
        if (!bytes || bytes->empty() || bytes->size() > kMaxSnapshotFormatBytes) continue;
        snapshot.entries.push_back({name, std::move(*bytes)});
    }
    return snapshot;
}

void restore_clipboard(platform::Clipboard& clipboard, const ClipboardSnapshot& snapshot) {
    (void)clipboard.replace_formats(snapshot.entries);
}

}  // namespace tavimore::clipboard
