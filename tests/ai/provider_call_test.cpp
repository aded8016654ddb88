/*
 * Tests the helpers that the provider calls share: sending a request, turning its failures into
 * readable text, reading token counts and serializing a body. The exchange takes its wording from
 * a table of callbacks, so a made-up provider is enough to show which stage of a request produces
 * which message.
 */
#include "ai/provider_call.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace tavimore::ai {
namespace {

// Holds the name used in the general messages, then the callback for a failed connection, then the
// one for an error status. The last echoes its arguments, which shows that the status and the body
// arrive unchanged.
const ProviderErrors kErrors{"Acme", [](const net::Error& e) { return could_not_reach("Acme", e); },
                             [](long status, std::string_view body) { return "HTTP " + std::to_string(status) + " " + std::string(body); }};

TEST(Exchange, MapsEachStageToItsText) {
    testing::Harness h;
    auto& server = h.server;
    server.script("GET", "/ok", test::Reply{200, "fine"});
    server.script("GET", "/teapot", test::Reply{418, "short and stout"});
    server.script("GET", "/big", test::Reply{200, std::string(100, 'x')});

    EXPECT_EQ(exchange(h.app, net::Request{.url = server.url() + "/ok"}, kErrors), "fine");
    EXPECT_EQ(exchange(h.app, net::Request{.url = server.url() + "/teapot"}, kErrors).error(), "HTTP 418 short and stout");
    // A reply of 100 bytes against a limit of 10 is a read failure, although the status was 200.
    EXPECT_EQ(exchange(h.app, net::Request{.url = server.url() + "/big", .max_body_bytes = 10}, kErrors).error(),
              "Could not read Acme response: reply body exceeds 10 bytes");

    net::Request bad_form{.method = "POST", .url = server.url() + "/ok"};
    bad_form.form = {{"fi\r\nle", "x", {}, {}}};
    EXPECT_TRUE(exchange(h.app, bad_form, kErrors).error().starts_with("Could not create Acme client: ")) << exchange(h.app, bad_form, kErrors).error();
    EXPECT_TRUE(exchange(h.app, net::Request{.url = server.url() + "/ok", .headers = {{"x", "a\nb"}}}, kErrors).error().starts_with("Could not reach Acme: "));
    // Three requests arrived: /ok, /teapot and /big. The bad form and the bad header were refused
    // before sending.
    EXPECT_EQ(server.request_count(), 3u);
}

TEST(DidNotAnswer, NamesTheTimeOutInWholeSeconds) {
    EXPECT_EQ(did_not_answer("Ollama", std::chrono::milliseconds(120'000)), "Ollama did not answer within 120 seconds.");
    // A wait shorter than a second is reported as 1, so the message does not claim a wait of 0
    // seconds.
    EXPECT_EQ(did_not_answer("OpenAI", std::chrono::milliseconds(150)), "OpenAI did not answer within 1 seconds.");
}

TEST(TokenCount, TakesOnlyIntegersThatFitSigned64Bits) {
    // The values f and g sit on either side of the signed 64-bit limit: 9223372036854775807 is
    // kept and one more gives 0. A value of 1.0 also gives 0, because it is stored as a float.
    const Json usage = Json::parse(R"({"a":7,"b":-3,"c":1.0,"d":"9","e":null,"f":9223372036854775807,"g":9223372036854775808,"h":true})");
    const std::pair<const char*, std::int64_t> cases[] = {{"a", 7}, {"b", -3}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", INT64_MAX}, {"g", 0}, {"h", 0}, {"missing", 0}};
    for (const auto& [key, count] : cases) EXPECT_EQ(token_count(usage, key), count) << key;
    EXPECT_EQ(token_count(Json::array({1}), "a"), 0);
}

TEST(HttpErrorText, PointerIntoSomethingElseFallsBackToTheBody) {
    // In these replies the pointer meets a string, an array or a number where an object or text is
    // expected. The lookup must not throw; the raw body is quoted instead.
    const Json::json_pointer pointer("/error/message");
    EXPECT_EQ(http_error_text("Acme", 400, R"({"error":"flat"})", pointer), R"(Acme request failed with HTTP 400: {"error":"flat"})");
    EXPECT_EQ(http_error_text("Acme", 400, R"(["error"])", pointer), R"(Acme request failed with HTTP 400: ["error"])");
    EXPECT_EQ(http_error_text("Acme", 400, R"({"error":{"message":7}})", pointer), R"(Acme request failed with HTTP 400: {"error":{"message":7}})");
}

// By default the JSON library throws when it serializes ill-formed UTF-8. Here the byte FF becomes
// U+FFFD, the bytes EF BF BD, so the body can still be sent.
TEST(DumpBody, RepairsTextThatIsNotUtf8) { EXPECT_EQ(dump_body(Json{{"input", "a\xFF"}}), "{\"input\":\"a\xEF\xBF\xBD\"}"); }

}  // namespace
}  // namespace tavimore::ai
