/*
 * Checks how the sign-in URL is built: values are percent-encoded and joined to the Supabase
 * authorize path in a fixed order, with the optional prompt and login_hint last. Whole strings or
 * endings are compared, so a reordered parameter fails here.
 */
#include "oauth/authorize_url.h"

#include <gtest/gtest.h>

namespace tavimore::oauth {
namespace {

// Letters, digits and -._~ stay as they are, and the other bytes shown become %XX with upper-case
// digits. A space is %20 and not a plus sign, and é is encoded as its two UTF-8 bytes.
TEST(AuthorizeUrl, QueryValueEncodingTable) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"http://127.0.0.1:5000/callback", "http%3A%2F%2F127.0.0.1%3A5000%2Fcallback"},
        {"a b+c@d", "a%20b%2Bc%40d"},
        {"\xC3\xA9", "%C3%A9"},
        {"&=?#%", "%26%3D%3F%23%25"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_query_value(c.text), c.encoded) << c.text;
}

TEST(AuthorizeUrl, JoinsThePiecesInOrder) {
    const std::string redirect = loopback_redirect_url(5000);
    EXPECT_EQ(redirect, "http://127.0.0.1:5000/callback");
    // The redirect goes in unencoded and the builder encodes it once. Encoding it beforehand would
    // turn %3A into %253A.
    EXPECT_EQ(build_authorize_url({.base_url = "https://abc.supabase.co",
                                   .provider = "google",
                                   .redirect_url = redirect,
                                   .challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
                                   .prompt = "select_account",
                                   .login_hint = std::nullopt}),
              "https://abc.supabase.co/auth/v1/authorize?provider=google"
              "&redirect_to=http%3A%2F%2F127.0.0.1%3A5000%2Fcallback"
              "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
              "&prompt=select_account");
}

TEST(AuthorizeUrl, LoginHintIsEncodedAndEmptyOneStillSent) {
    AuthorizeRequest request{.base_url = "https://a.example",
                             .provider = "azure",
                             .redirect_url = "r",
                             .challenge = "c",
                             .prompt = "select_account",
                             .login_hint = "first.last+tag@example.com"};
    EXPECT_TRUE(build_authorize_url(request).ends_with("&prompt=select_account&login_hint=first.last%2Btag%40example.com"));
    request.login_hint = "";
    EXPECT_TRUE(build_authorize_url(request).ends_with("&login_hint="));
    request.prompt.reset();
    // A reset optional differs from the empty string above: the parameter disappears altogether,
    // which leaves code_challenge_method at the end.
    request.login_hint.reset();
    EXPECT_TRUE(build_authorize_url(request).ends_with("&code_challenge_method=S256"));
    EXPECT_EQ(build_authorize_url(request).find("state="), std::string::npos);
}

}  // namespace
}  // namespace tavimore::oauth
