/*
 * Runs the client's AI calls against a scripted local server and checks the request bodies, the
 * answer or error text each outcome gives, and the number of attempts and waits. A typical test
 * scripts a reply, calls run_text, then reads the server's record and the sleeps the clock has
 * kept. Tests that need another server go through connect_to, which builds a new client, and sign
 * in again through that client before calling. The two instruction tables and the status table
 * call plain functions and need no server.
 */
#include "managed/ai_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "ai/provider_call.h"
#include "managed/ai_request.h"
#include "managed/managed_fixture.h"
#include "support/raw_socket_server.h"

namespace tavimore::test {
namespace {

using managed::kBusy;
using managed::kCouldNotReach;
using managed::kEmptyResponse;
using managed::kNotSignedIn;
using managed::kSignInExpired;

class AiCalls : public ManagedFixture {
protected:
    // The base constructor has already built the client, so a session can be stored here. Each
    // AiCalls test starts with access token at-1 and refresh token rt-0.
    AiCalls() { sign_in_locally("at-1"); }

    Result<std::string> run_text() { return client->ai().run_text("rewrite", "hello", std::nullopt, "German"); }

    // Counts by path, so a request to another endpoint would not change the number of AI attempts.
    std::size_t ai_requests() const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) if (r.path == managed::kAiFunctionPath) ++n;
        return n;
    }
};

TEST_F(AiCalls, TextActionSendsTheExactRequest) {
    server.script("POST", "/functions/v1/ai-action", Reply{200, R"({"result":"Hi there","usage":{"x":1}})"});

    EXPECT_EQ(run_text(), "Hi there");

    const auto requests = server.requests();
    // Stops the test here on a wrong count, because requests[0] below would be out of range on an
    // empty list.
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/functions/v1/ai-action");
    EXPECT_TRUE(r.query.empty());
    EXPECT_EQ(r.header("apikey"), kAnonKey);
    EXPECT_EQ(r.header("authorization"), "Bearer at-1");
    EXPECT_EQ(r.header("content-type"), "application/json");
    // The target language German is passed by run_text but must not show up here, since the action
    // is not translate.
    EXPECT_EQ(r.body, R"({"input":"hello","instruction":"Apply the 'rewrite' action to the text."})");
}

TEST_F(AiCalls, ImageAndAudioBodiesCarryTheMediaAndAnEmptyInput) {
    // One scripted reply has to answer both calls.
    server.script("POST", "/functions/v1/ai-action", Reply{200, R"({"result":"ok"})"});

    EXPECT_EQ(client->ai().run_image("Describe it.", "iVBORw0KGgo=", "image/png"), "ok");
    EXPECT_EQ(client->ai().transcribe("UklGRg==", "audio/wav", std::nullopt), "ok");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The input key stays in the body as an empty string instead of being left out.
    EXPECT_EQ(requests[0].body,
              R"({"image":{"data":"iVBORw0KGgo=","mimeType":"image/png"},"input":"","instruction":"Describe it."})");
    EXPECT_EQ(requests[1].body,
              R"({"audio":{"data":"UklGRg==","mimeType":"audio/wav"},"input":"","instruction":)"
              R"("Transcribe this audio recording verbatim into text. Respond with only the transcript text, no commentary."})");
}

// An instruction that is present is used as it stands, even when empty or blank; only nullopt
// brings in the default sentence. The target language is added for translate alone, matched with
// case, so Translate gets no suffix. It is trimmed first, Unicode spaces included, and a blank one
// still leaves the label with nothing after it.
TEST(AiInstructions, TextInstructionTable) {
    struct Case {
        const char* action;
        std::optional<std::string> instruction;
        // The Deutsch value is split into two literals because a hex escape swallows each hex
        // digit after it, and D is one.
        const char* translate_to;
        const char* expected;
    } cases[] = {
        {"rewrite", std::nullopt, "German", "Apply the 'rewrite' action to the text."},
        {"rewrite", "", "German", ""},
        {"rewrite", "  ", "German", "  "},
        {"rewrite", "Be brief.", "German", "Be brief."},
        {"translate", "Translate.", "  German \t", "Translate.\n\nTarget language: German"},
        {"translate", std::nullopt, "\xC2\xA0" "Deutsch\xE3\x80\x80",
         "Apply the 'translate' action to the text.\n\nTarget language: Deutsch"},
        {"translate", "T.", "   ", "T.\n\nTarget language: "},
        {"Translate", "T.", "German", "T."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(managed::text_instruction(c.action, c.instruction, c.translate_to), c.expected) << c.action;
    }
}

// A missing, empty or blank language gives the plain sentence.
TEST(AiInstructions, TranscribeInstructionTable) {
    const std::string plain =
        "Transcribe this audio recording verbatim into text. Respond with only the transcript text, no commentary.";
    EXPECT_EQ(managed::transcribe_instruction(std::nullopt), plain);
    EXPECT_EQ(managed::transcribe_instruction(""), plain);
    EXPECT_EQ(managed::transcribe_instruction("   "), plain);
    EXPECT_EQ(managed::transcribe_instruction("Dutch"),
              "Transcribe this audio recording verbatim into text. The audio is in Dutch. Respond with only the "
              "transcript text, no commentary.");
    // A language that is not blank goes in untrimmed: the leading space of " Dutch" adds to the
    // one in the sentence, giving two.
    EXPECT_EQ(managed::transcribe_instruction(" Dutch"),
              "Transcribe this audio recording verbatim into text. The audio is in  Dutch. Respond with only the "
              "transcript text, no commentary.");
}

TEST_F(AiCalls, ReplyAndStatusTable) {
    struct Case {
        Reply reply;
        // An empty string here is a success, which the comparison keeps apart from an error. So an
        // empty result is a valid answer, while a result that is a number or absent gives
        // kEmptyResponse.
        Result<std::string> expected;
    } cases[] = {
        {Reply{200, R"({"result":""})"}, std::string()},
        {Reply{200, R"({"result":5})"}, std::unexpected(std::string(kEmptyResponse))},
        {Reply{200, R"({"answer":"x"})"}, std::unexpected(std::string(kEmptyResponse))},
        {Reply{200, R"(["result"])"}, std::unexpected(std::string(kEmptyResponse))},
        {Reply{201, R"({"result":"x"})"}, std::unexpected(std::string(kCouldNotReach))},
        {Reply{204, ""}, std::unexpected(std::string(kCouldNotReach))},
        {Reply{400, "{}"}, std::unexpected(std::string(kCouldNotReach))},
        {Reply{401, "{}"}, std::unexpected(std::string(kSignInExpired))},
        {Reply{429, "{}"}, std::unexpected(std::string(kBusy))},
    };
    for (const auto& c : cases) {
        // A new server for each case starts its request count at zero and holds only that case's
        // reply.
        FakeHttpServer fake;
        fake.script("POST", "/functions/v1/ai-action", c.reply);
        connect_to(fake.url());
        sign_in_locally("at-1");
        EXPECT_EQ(run_text(), c.expected) << c.reply.status << " " << c.reply.body;
        EXPECT_EQ(fake.request_count(), 1u) << "no retry below 500";
    }
    // The clock belongs to the fixture and outlives the reconnects, so this one check covers all
    // the cases.
    EXPECT_TRUE(clock.sleeps().empty());
}

// A 200 whose body cannot be parsed is final, unlike a 503. Only the prefix of the error is
// compared.
TEST_F(AiCalls, ReplyThatIsNotJsonFailsAfterOneAttempt) {
    server.script("POST", "/functions/v1/ai-action", Reply{200, "<html>gateway</html>"});
    auto answer = run_text();
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("parse: ")) << answer.error();
    EXPECT_EQ(ai_requests(), 1u);
}

TEST_F(AiCalls, ServerErrorsAreRetriedWithGrowingWaits) {
    server.script("POST", "/functions/v1/ai-action", Reply{503, "busy"});
    EXPECT_EQ(run_text(), std::unexpected(std::string(kCouldNotReach)));
    // Three attempts have two waits between them, 400 ms and then 1200 ms; no wait follows the
    // last failure.
    EXPECT_EQ(ai_requests(), 3u);
    EXPECT_EQ(clock.sleeps(), (std::vector<std::int64_t>{400, 1200}));

    const auto requests = server.requests();
    for (const auto& r : requests) {
        // A retry repeats the first request unchanged, token included.
        EXPECT_EQ(r.body, requests[0].body);
        EXPECT_EQ(r.header("authorization"), "Bearer at-1");
    }
}

// A cancel that comes while the call waits to retry a server error: no further attempt goes out.
TEST_F(AiCalls, ACancelDuringTheRetryWaitSendsNoFurtherAttempt) {
    server.script("POST", "/functions/v1/ai-action", Reply{503, "busy"});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The clock records the sleep before it runs this hook, so the flag is set in the middle of
    // the first wait. The hook refers to a local variable and must not run after the test body
    // ends.
    clock.on_sleep = [&] { cancel->store(true); };
    EXPECT_EQ(client->ai().run_text("rewrite", "hello", std::nullopt, "German", cancel),
              std::unexpected(std::string(ai::kRequestCancelled)));
    EXPECT_EQ(ai_requests(), 1u);
    // The 400 ms wait was already recorded when the cancel came; the 1200 ms one never starts.
    EXPECT_EQ(clock.sleeps(), (std::vector<std::int64_t>{400}));
}

TEST_F(AiCalls, ServerErrorThenSuccessAnswersAfterOneWait) {
    // The two replies are served in the order they are scripted.
    server.script("POST", "/functions/v1/ai-action", Reply{503, ""});
    server.script("POST", "/functions/v1/ai-action", Reply{200, R"({"result":"second time"})"});
    EXPECT_EQ(run_text(), "second time");
    EXPECT_EQ(clock.sleeps(), (std::vector<std::int64_t>{400}));
}

// A connection that cannot be made follows the same 400 and 1200 ms schedule as a 503, but the
// final error keeps its network prefix instead of becoming kCouldNotReach.
TEST_F(AiCalls, RefusedConnectionsAreRetriedAndEndWithTheNetworkText) {
    connect_to("http://127.0.0.1:" + std::to_string(unused_loopback_port()));
    sign_in_locally("at-1");
    auto answer = run_text();
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("network: ")) << answer.error();
    EXPECT_EQ(clock.sleeps(), (std::vector<std::int64_t>{400, 1200}));
}

// Once a connection is made, a timeout is final: one connection, no sleep. That is the difference
// from a refused connection, which is retried.
TEST_F(AiCalls, StallAfterConnectingFailsAtOnceWithoutRetry) {
    RawSocketServer stalled("", RawSocketServer::After::Hold);
    // The short request timeout keeps the stalled call from holding up the test.
    connect_to(stalled.url(), managed::ManagedTimeouts{.request = std::chrono::milliseconds(300)});
    sign_in_locally("at-1");
    EXPECT_EQ(run_text(), std::unexpected(std::string(kCouldNotReach)));
    EXPECT_EQ(stalled.connection_count(), 1u);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(AiCalls, DroppedOrTruncatedRepliesFailAtOnceWithoutRetry) {
    // The empty reply closes the connection without sending a byte; the other one breaks off part
    // way through.
    for (const std::string& reply : {std::string(), RawSocketServer::truncated_reply(R"({"resu)", 40)}) {
        RawSocketServer dropping(reply, RawSocketServer::After::Close);
        connect_to(dropping.url());
        sign_in_locally("at-1");
        EXPECT_EQ(run_text(), std::unexpected(std::string(kCouldNotReach))) << reply;
        EXPECT_EQ(dropping.connection_count(), 1u);
    }
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(AiCalls, WithoutASessionNothingIsSent) {
    ASSERT_TRUE(client->session().sign_out_session());
    // A success is scripted so that a call that did go out would return x and fail the comparisons
    // below.
    server.script("POST", "/functions/v1/ai-action", Reply{200, R"({"result":"x"})"});
    EXPECT_EQ(run_text(), std::unexpected(std::string(kNotSignedIn)));
    EXPECT_EQ(client->ai().run_image("i", "d", "image/png"), std::unexpected(std::string(kNotSignedIn)));
    EXPECT_EQ(client->ai().transcribe("d", "audio/wav", std::nullopt), std::unexpected(std::string(kNotSignedIn)));
    EXPECT_EQ(ai_requests(), 0u);
}

// A 401 changes only the answer. The cached access token and the stored refresh token both have to
// survive it.
TEST_F(AiCalls, AnUnauthorisedReplyLeavesTheSessionAlone) {
    server.script("POST", "/functions/v1/ai-action", Reply{401, "{}"});
    EXPECT_EQ(run_text(), std::unexpected(std::string(kSignInExpired)));
    EXPECT_EQ(client->session().cached()->access_token, "at-1");
    EXPECT_EQ(stored_refresh_token(), "rt-0");
}

// The mapping treats 500 and 503 like 404; whether a call is retried does not show in this text.
TEST(AiStatusMessages, OnlyExactly200IsSuccess) {
    EXPECT_EQ(managed::managed_status_message(200), std::nullopt);
    EXPECT_EQ(managed::managed_status_message(401), kSignInExpired);
    EXPECT_EQ(managed::managed_status_message(429), kBusy);
    for (long status : {201L, 204L, 299L, 302L, 404L, 500L, 503L}) {
        EXPECT_EQ(managed::managed_status_message(status), kCouldNotReach) << status;
    }
}

}  // namespace
}  // namespace tavimore::test
