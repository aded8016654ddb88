/*
 * Covers the clipboard reader's three outcomes: the stored picture, or nothing when the clipboard
 * is empty, reports an error or offers a picture that is too large.
 */
#include "image/clipboard_image.h"

#include <gtest/gtest.h>

#include "support/fake_clipboard.h"

namespace tavimore::image {
namespace {

TEST(ReadClipboardImage, ReturnsTheImageOrNothing) {
    test::FakeClipboard clipboard;
    EXPECT_FALSE(read_clipboard_image(clipboard).has_value());

    clipboard.image = platform::RgbaImage{1, 1, {1, 2, 3, 4}};
    EXPECT_EQ(read_clipboard_image(clipboard), clipboard.image);

    // The 1x1 image is still set, so the error has to win over it.
    clipboard.image_error = "clipboard busy";
    EXPECT_FALSE(read_clipboard_image(clipboard).has_value());
}

TEST(ReadClipboardImage, TreatsAnOversizedImageAsAbsent) {
    test::FakeClipboard clipboard;
    // The sides claim 40,000,000,000 bytes of RGBA, but the buffer stays empty.
    clipboard.image = platform::RgbaImage{100'000, 100'000, {}};
    EXPECT_FALSE(read_clipboard_image(clipboard).has_value());
    // A wrong length within the bound passes through; down-scaling reports it.
    clipboard.image = platform::RgbaImage{2, 2, std::vector<std::uint8_t>(15)};
    EXPECT_TRUE(read_clipboard_image(clipboard).has_value());
}

}  // namespace
}  // namespace tavimore::image
