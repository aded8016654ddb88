/*
 * Tests pair generation two ways: fixed bytes must reproduce the published verifier and challenge
 * exactly, while random pairs can be checked only for length, alphabet and two calls giving
 * different values.
 */
#include "oauth/pkce.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavimore::oauth {
namespace {

bool is_url_safe_base64(const std::string& text) {
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

TEST(Pkce, MatchesTheRfc7636TestVector) {
    const std::array<unsigned char, kVerifierBytes> octets = {116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96,
                                                              125, 216, 173, 187, 186, 22,  212, 37,  77, 105, 214,
                                                              191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    const PkcePair pair = pkce_pair_from_bytes(octets);
    EXPECT_EQ(pair.verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(pair.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, FreshPairsAre43UrlSafeCharactersAndDiffer) {
    auto first = make_pkce_pair();
    auto second = make_pkce_pair();
    // Stops the test here on failure, because the lines below dereference both results.
    ASSERT_TRUE(first && second);
    for (const auto& text : {first->verifier, first->challenge, second->verifier, second->challenge}) {
        // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters (42 full ones and
        // 4 bits over), and a padded encoding would give 44.
        EXPECT_EQ(text.size(), 43u) << text;
        EXPECT_TRUE(is_url_safe_base64(text)) << text;
    }
    EXPECT_NE(first->verifier, second->verifier);
    EXPECT_NE(first->challenge, second->challenge);
}

}  // namespace
}  // namespace tavimore::oauth
