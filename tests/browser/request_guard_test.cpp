/*
 * Checks which requests the local server lets in. A request needs an accepted Host, an Origin that
 * is ours or absent, and the token from the query, a header or the cookie. A bad host or origin
 * gives 403 and outranks a missing token, which gives 401. The cookie and token helpers that the
 * guard's scheme rests on are tested here as well.
 */
#include <gtest/gtest.h>

#include "platform/browser/request_guard.h"

namespace tavimore::platform::browser {
namespace {

TEST(RequestGuard, AdmitsOnlyOurHostOriginAndToken) {
    const RequestGuard guard("secret-token", 4242);
    const std::optional<std::string_view> none;
    const struct {
        const char* name;
        // The fields are Host, Origin, query token, header token and Cookie header, in that order.
        // Absent and empty differ: no Origin passes, while an empty one is refused with 403.
        GuardInput input;
        int status;
        // True only where the query token let the request in. A wrong query token beside a good
        // cookie is admitted by the cookie, so nothing new is set.
        bool set_cookie;
    } cases[] = {
        {"query token", {"127.0.0.1:4242", none, "secret-token", none, ""}, 200, true},
        {"header token", {"127.0.0.1:4242", none, none, "secret-token", ""}, 200, false},
        {"cookie token", {"localhost:4242", none, none, none, "x=1; tavimore_token_4242=secret-token"}, 200, false},
        {"own origin", {"127.0.0.1:4242", "http://127.0.0.1:4242", none, "secret-token", ""}, 200, false},
        {"localhost origin", {"127.0.0.1:4242", "http://localhost:4242", none, "secret-token", ""}, 200, false},
        {"wrong query, good cookie", {"127.0.0.1:4242", none, "nope", none, "tavimore_token_4242=secret-token"}, 200, false},
        {"no token", {"127.0.0.1:4242", none, none, none, ""}, 401, false},
        {"token prefix", {"127.0.0.1:4242", none, "secret", none, ""}, 401, false},
        {"empty token", {"127.0.0.1:4242", none, "", "", "tavimore_token_4242="}, 401, false},
        {"cookie of another port", {"127.0.0.1:4242", none, none, none, "tavimore_token_4243=secret-token"}, 401, false},
        {"no host", {"", none, "secret-token", none, ""}, 403, false},
        {"host without port", {"127.0.0.1", none, "secret-token", none, ""}, 403, false},
        {"other port", {"127.0.0.1:80", none, "secret-token", none, ""}, 403, false},
        {"rebound name", {"evil.example:4242", none, "secret-token", none, ""}, 403, false},
        {"https origin", {"127.0.0.1:4242", "https://127.0.0.1:4242", none, "secret-token", ""}, 403, false},
        {"null origin", {"127.0.0.1:4242", "null", none, "secret-token", ""}, 403, false},
        {"empty origin", {"127.0.0.1:4242", "", none, "secret-token", ""}, 403, false},
        {"foreign origin without token", {"127.0.0.1:4242", "http://evil.example", none, none, ""}, 403, false},
    };
    for (const auto& c : cases) {
        auto verdict = guard.check(c.input);
        EXPECT_EQ(verdict.status, c.status) << c.name;
        EXPECT_EQ(verdict.set_cookie, c.set_cookie) << c.name;
    }
}

TEST(RequestGuard, TheCookieIsHttpOnlyStrictAndNamedForThePort) {
    const RequestGuard guard("t0k", 8123);
    // Browsers share cookies between all ports of a host, so the port in the name keeps two
    // servers on one machine from overwriting each other's token.
    EXPECT_EQ(guard.cookie_name(), "tavimore_token_8123");
    // HttpOnly hides the token from page scripts, and SameSite=Strict keeps the browser from
    // attaching it to requests started by other sites.
    EXPECT_EQ(guard.set_cookie_header(), "tavimore_token_8123=t0k; Path=/; HttpOnly; SameSite=Strict");
}

TEST(CookieValue, FindsOneCookieByName) {
    // Blanks around name and value are dropped, and only the first "=" splits, so "a=x=y" gives
    // "x=y". "a=" is a cookie with an empty value, but a bare "a" is no cookie. Names match whole:
    // "ab" is not "a".
    const struct {
        const char* header;
        const char* name;
        std::optional<std::string_view> value;
    } cases[] = {
        {"a=1; b=2", "b", "2"},
        {"a=1;b=2", "a", "1"},
        {" a = 1 ", "a", "1"},
        {"ab=1; a=2", "a", "2"},
        {"a", "a", std::nullopt},
        {"", "a", std::nullopt},
        {"a=", "a", ""},
        {"a=x=y", "a", "x=y"},
    };
    for (const auto& c : cases) EXPECT_EQ(cookie_value(c.header, c.name), c.value) << c.header;
}

TEST(MakeToken, IsFortyThreeUrlSafeCharactersAndFresh) {
    auto a = make_token();
    auto b = make_token();
    EXPECT_EQ(a.size(), 43u);
    // These characters need no escaping in a query or a cookie, so the token can travel in either
    // unchanged.
    EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavimore::platform::browser
