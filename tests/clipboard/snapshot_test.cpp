/*
 * Checks that a snapshot taken of a simulated clipboard can be put back exactly. The tests fill
 * the clipboard, snapshot it, overwrite it, restore and compare; injected failures cover a
 * clipboard that cannot be read or written.
 */
#include <gtest/gtest.h>

#include "clipboard/snapshot.h"
#include "platform/sim/sim_clipboard.h"

namespace tavimore::clipboard {
namespace {

using platform::ClipboardFormat;

std::vector<std::uint8_t> bytes(std::size_t n) { return std::vector<std::uint8_t>(n, 0x5A); }

TEST(Snapshot, KeepsFormatsUpToTenMebibytesInOrder) {
    platform::sim::SimClipboard clipboard;
    // The size limit is inclusive: exactly kMaxSnapshotFormatBytes is kept and one byte more is
    // dropped. The empty format and TARGETS are left out as well, so three of the six remain, in
    // their offered order.
    clipboard.put_formats({{"text/html", bytes(3)},
                           {"exact", bytes(kMaxSnapshotFormatBytes)},
                           {"too-big", bytes(kMaxSnapshotFormatBytes + 1)},
                           {"empty", {}},
                           {"TARGETS", bytes(8)},
                           {"image/png", bytes(5)}});
    auto snapshot = snapshot_clipboard(clipboard);
    ASSERT_TRUE(snapshot.has_value());
    std::vector<std::string> names;
    for (const auto& entry : snapshot->entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"text/html", "exact", "image/png"}));

    clipboard.put_text("later");
    restore_clipboard(clipboard, *snapshot);
    EXPECT_EQ(clipboard.content(), snapshot->entries);
}

TEST(Snapshot, EmptyClipboardGivesEmptySnapshotUnreachableGivesNone) {
    platform::sim::SimClipboard clipboard;
    auto empty = snapshot_clipboard(clipboard);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->entries.empty());
    clipboard.put_text("x");
    restore_clipboard(clipboard, *empty);
    EXPECT_TRUE(clipboard.content().empty());

    clipboard.put_text("kept");
    // An unreadable clipboard gives no snapshot at all, unlike an empty one, whose snapshot would
    // clear the clipboard when restored.
    clipboard.failures().inject("formats", "busy", 1);
    EXPECT_FALSE(snapshot_clipboard(clipboard).has_value());
    clipboard.failures().inject("replace_formats", "busy", 1);
    restore_clipboard(clipboard, *empty);
    EXPECT_EQ(clipboard.text(), "kept");
}

}  // namespace
}  // namespace tavimore::clipboard
