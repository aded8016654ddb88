#include "image/signature.h"

#include <gtest/gtest.h>

namespace tavimore::image {
namespace {

TEST(ImageSignature, MatchesKnownValues) {
    const std::vector<std::uint8_t> red = {255, 0, 0, 255};
    EXPECT_EQ(image_signature(1, 1, red), "1x1:4:6960db6491cbfed3");
    EXPECT_EQ(image_signature(0, 0, {}), "0x0:0:cbf29ce484222325");
    const std::vector<std::uint8_t> a = {'a'};
    EXPECT_EQ(fnv1a64(a), 0xaf63dc4c8601ec8cULL);  // the published FNV-1a 64 test vector for "a"
    // Zero-padded to 16 digits; the length is of the bytes given, whatever the sides say.
    EXPECT_EQ(image_signature(3, 2, a), "3x2:1:af63dc4c8601ec8c");
}

}  // namespace
}  // namespace tavimore::image
