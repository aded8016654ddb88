/*
 * Checks how the first line of a request is read as an OAuth callback. nullopt means the request
 * is not a callback and decides nothing, while a CallbackParams with neither field set means it
 * was one but brought no value.
 */
#include "oauth/callback_request.h"

#include <gtest/gtest.h>

namespace tavimore::oauth {
namespace {

TEST(CallbackRequest, RequestLineTable) {
    using P = CallbackParams;
    // The last of repeated keys wins even when it is empty, so code=abc&code= leaves no code.
    // Values stay percent-encoded and are split at the first equals sign, so code=x=y gives x=y.
    // Method and path must match exactly, case included.
    struct Case {
        const char* line;
        std::optional<P> expected;
    } cases[] = {
        {"GET /callback?code=abc&state=xyz HTTP/1.1\r\n", P{"abc", std::nullopt}},
        {"GET /callback?error=access_denied&error_description=no HTTP/1.1", P{std::nullopt, "access_denied"}},
        {"GET /callback?code=a&error=e HTTP/1.1", P{"a", "e"}},
        {"GET /callback?code=first&code=last HTTP/1.1", P{"last", std::nullopt}},
        {"GET /callback?code=a%2Fb HTTP/1.1", P{"a%2Fb", std::nullopt}},
        {"GET /callback?code= HTTP/1.1", P{}},
        {"GET /callback?code=abc&code= HTTP/1.1", P{}},
        {"GET /callback?code&flag HTTP/1.1", P{}},
        {"GET /callback HTTP/1.1", P{}},
        {"GET /callback?code=x=y HTTP/1.1", P{"x=y", std::nullopt}},
        {"GET   /callback?code=spaced   HTTP/1.1", P{"spaced", std::nullopt}},
        {"GET /callback?code=abc", P{"abc", std::nullopt}},
        // Requests that must not decide the sign-in.
        {"GET /favicon.ico HTTP/1.1", std::nullopt},
        {"GET /?code=abc HTTP/1.1", std::nullopt},
        {"GET /callback/extra?code=abc HTTP/1.1", std::nullopt},
        {"POST /callback?code=abc HTTP/1.1", std::nullopt},
        {"get /callback?code=abc HTTP/1.1", std::nullopt},
        {"GET", std::nullopt},
        {"", std::nullopt},
        {"\r\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_callback_request_line(c.line), c.expected) << c.line;
}

TEST(CallbackRequest, InvalidUtf8IsReplaced) {
    auto params = parse_callback_request_line("GET /callback?code=a\xFF\xC3z HTTP/1.1");
    ASSERT_TRUE(params);
    // FF is never valid and C3 lacks its second byte, so each becomes one U+FFFD; the z after them
    // survives.
    EXPECT_EQ(params->code, "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace tavimore::oauth
