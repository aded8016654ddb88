// Every provider call against the same broken servers: each failure maps to that provider's text.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <functional>
#include <thread>

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/provider_call.h"
#include "ai/text_action.h"
#include "harness.h"
#include "managed/managed_client.h"
#include "platform/sim/sim_clock.h"
#include "support/eventually.h"
#include "support/raw_socket_server.h"

namespace tavimore::ai {
namespace {

using testing::Harness;
using test::RawSocketServer;

// One row describes a provider call well enough for the tests to loop over different providers
// with the same checks. The name must match the error texts exactly, while the label just
// identifies the row in a failed assertion.
struct ProviderCase {
    const char* label;
    const char* name;       // as it appears in the error texts
    const char* method;
    const char* path;       // where the fake answers
    const char* success;    // a 2xx body that yields "ok"
    // Takes the base address as an argument so that the same row can run against the scripted
    // server, a raw socket or a closed port.
    std::function<Result<std::string>(Harness&, const std::string& base)> call;
};

// Points the provider at base and runs it; Ollama takes its address from the settings.
const std::vector<ProviderCase>& providers() {
    // Built once and returned by reference, so the size and order stay the same between tests; the
    // connection counts below rely on that.
    static const std::vector<ProviderCase> cases = {
        {"openai text", "OpenAI", "POST", "/v1/responses", R"({"output_text":"ok"})",
         [](Harness& h, const std::string& base) {
             h.point_at(base);
             return openai_run_text(h.app, "expand", "x", h.settings("openai"), std::nullopt);
         }},
        {"openai models", "OpenAI", "GET", "/v1/models", R"({"data":[{"id":"gpt-ok"}]})",
         [](Harness& h, const std::string& base) -> Result<std::string> {
             h.point_at(base);
             auto models = fetch_openai_models(h.app);
             if (!models) return fail(models.error());
             // A model list is reduced to "ok" when it has entries, which lets the shared success
             // check compare strings.
             return models->empty() ? "" : "ok";
         }},
        {"anthropic text", "Anthropic", "POST", "/v1/messages", R"({"content":[{"type":"text","text":"ok"}]})",
         [](Harness& h, const std::string& base) {
             h.point_at(base);
             return anthropic_run_text(h.app, "expand", "x", h.settings("anthropic"), std::nullopt);
         }},
        {"ollama text", "Ollama", "POST", "/api/chat", R"({"message":{"content":"ok"}})",
         [](Harness& h, const std::string& base) {
             h.point_at(base);
             AiSettings settings = h.settings("ollama", "m");
             // Ollama reads its address from the settings, so it must be set here as well; a test
             // against a closed port or raw server would otherwise miss its target.
             settings.ollama_base_url = base;
             return ollama_run_text(h.app, "expand", "x", settings, std::nullopt);
         }},
        {"ollama models", "Ollama", "GET", "/api/tags", R"({"models":[{"name":"ok"}]})",
         [](Harness& h, const std::string& base) -> Result<std::string> {
             h.point_at(base);
             auto models = fetch_ollama_models(h.app, base);
             if (!models) return fail(models.error());
             return models->empty() ? "" : models->front();
         }},
    };
    return cases;
}

// The hosted service, signed in, through the text dispatch. Its failure texts and retries are its own, so only
// the cancel cases run it beside the others.
const std::vector<ProviderCase>& cancellable() {
    // Copies the common rows and appends the hosted service, leaving the list behind providers()
    // unchanged for the tests that expect the shared error texts.
    static const std::vector<ProviderCase> cases = [] {
        auto all = providers();
        all.push_back({"managed text", "Tavimore AI", "POST", "/functions/v1/ai-action", R"({"result":"ok"})",
                       [](Harness& h, const std::string& base) -> Result<std::string> {
                           platform::sim::SimClock clock;
                           // The client and its clock are locals of this call, and the context
                           // below uses the client's provider, so both have to live until the text
                           // action returns.
                           managed::ManagedClient client(managed::validate_endpoint(base, "anon-key"), h.credentials, clock,
                                                         {.request = h.point_timeout});
                           // The session must be stored before the action runs, since the client
                           // needs to be signed in. A failure here is returned as the result and
                           // shows up in the test's comparison.
                           const auto session = client.session().store_session(
                               Json{{"access_token", "at"}, {"refresh_token", "rt"}, {"expires_in", 3600}, {"token_type", "bearer"}});
                           if (!session) return fail(session.error());
                           // A new context is needed to put the real managed provider in place. It
                           // takes over the harness's cancel flag, so a flag the test sets on
                           // h.app also reaches this call.
                           const AiContext app{h.credentials, h.clipboard, client.provider(), {}, {}, h.app.endpoints, h.app.cancel};
                           return run_text_action(app, "expand", "x", h.settings("managed"), std::nullopt, std::nullopt);
                       }});
        return all;
    }();
    return cases;
}

void expect_unreachable(const ProviderCase& p, const Result<std::string>& result, const std::string& base) {
    ASSERT_FALSE(result.has_value()) << p.label;
    // Ollama is expected to run on the person's own machine, so its message names the address and
    // says what to do; the others share one prefix. Wrapping the name in string_view compares
    // characters instead of pointers.
    if (std::string_view(p.name) == "Ollama") {
        EXPECT_EQ(result.error(), "Ollama isn't running at " + base + " \u2014 start Ollama and try again.") << p.label;
    } else {
        EXPECT_TRUE(result.error().starts_with("Could not reach " + std::string(p.name) + ": ")) << p.label << ": " << result.error();
    }
}

TEST(ProviderFailures, SuccessThroughTheSameHarness) {
    for (const auto& p : providers()) {
        Harness h;
        h.server.script(p.method, p.path, test::Reply{200, p.success});
        EXPECT_EQ(p.call(h, h.server.url()), "ok") << p.label;
    }
}

TEST(ProviderFailures, ClosedPortIsUnreachable) {
    // Nothing listens on an unused port, so the connection is refused at once and the test does
    // not have to wait for a time-out.
    const std::string base = "http://127.0.0.1:" + std::to_string(test::unused_loopback_port());
    for (const auto& p : providers()) {
        Harness h;
        expect_unreachable(p, p.call(h, base), base);
    }
}

TEST(ProviderFailures, ServerThatNeverAnswersSaysHowLongItWaited) {
    // Accepts connections, sends no bytes and keeps the socket open, so the client's own time-out
    // has to end the wait.
    RawSocketServer raw("", RawSocketServer::After::Hold);
    for (const auto& p : providers()) {
        Harness h;
        const auto result = p.call(h, raw.url());
        ASSERT_FALSE(result.has_value()) << p.label;
        EXPECT_EQ(result.error(), std::string(p.name) + " did not answer within 1 seconds.") << p.label;
    }
    EXPECT_EQ(raw.connection_count(), providers().size());  // each request was sent once, never retried
}

TEST(ProviderFailures, BodyCutShortCannotBeReadAndStalledTimesOut) {
    // Both servers send the same unfinished reply and differ in what follows. Closing the socket
    // makes the body unreadable, while holding it open leaves the client waiting until the
    // time-out, so the two cases need different messages.
    RawSocketServer truncated(RawSocketServer::truncated_reply(R"({"output_text":"o)", 200), RawSocketServer::After::Close);
    RawSocketServer stalled(RawSocketServer::truncated_reply(R"({"output_text":"o)", 200), RawSocketServer::After::Hold);
    for (const auto& p : providers()) {
        Harness h;
        const auto cut = p.call(h, truncated.url());
        ASSERT_FALSE(cut.has_value()) << p.label;
        EXPECT_TRUE(cut.error().starts_with("Could not read " + std::string(p.name) + " response: ")) << p.label << ": " << cut.error();
        EXPECT_EQ(p.call(h, stalled.url()), fail(std::string(p.name) + " did not answer within 1 seconds.")) << p.label;
    }
}

// A server that takes the request and says nothing: the person's cancel ends the wait, long before the time-out.
TEST(ProviderFailures, CancelEndsAStalledRequest) {
    RawSocketServer raw("", RawSocketServer::After::Hold);
    // Kept outside the loop because one server serves all the rows and its count keeps growing;
    // the second row waits for two connections.
    std::size_t connections = 0;
    for (const auto& p : cancellable()) {
        Harness h;
        h.point_timeout = std::chrono::minutes(10);  // only the cancel can end the wait
        // The flag is shared between the test and the running call, and it must be in the context
        // before the worker starts, as the call reads it from there.
        auto flag = std::make_shared<std::atomic<bool>>(false);
        h.app.cancel = flag;
        // The call blocks until it is cancelled, so it runs on its own thread while this one
        // watches the server and sets the flag.
        auto result = std::async(std::launch::async, [&] { return p.call(h, raw.url()); });
        ++connections;
        const auto give_up = std::chrono::steady_clock::now() + test::kResultWait;
        // Waits for the connection before cancelling. Setting the flag earlier could stop the run
        // before it sends anything, which is the case of the next test and not a stalled request.
        while (raw.connection_count() < connections && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(raw.connection_count(), connections) << p.label;
        flag->store(true);
        EXPECT_EQ(result.get(), fail(kRequestCancelled)) << p.label;
    }
}

TEST(ProviderFailures, ACancelledRunSendsNothing) {
    RawSocketServer raw("", RawSocketServer::After::Hold);
    for (const auto& p : cancellable()) {
        Harness h;
        // The flag is already set when the call starts, so the run must end before it opens a
        // connection; the count after the loop confirms that.
        h.app.cancel = std::make_shared<std::atomic<bool>>(true);
        EXPECT_EQ(p.call(h, raw.url()), fail(kRequestCancelled)) << p.label;
    }
    EXPECT_EQ(raw.connection_count(), 0u);
}

TEST(ProviderFailures, MalformedJsonIsReported) {
    // Covers JSON that breaks off, a web page and an empty body. They arrive with status 200, so
    // the failure has to come from parsing and not from the status.
    for (const char* body : {"{\"output_text\":", "<html>ok</html>", ""}) {
        for (const auto& p : providers()) {
            Harness h;
            h.server.script(p.method, p.path, test::Reply{200, body, "text/html"});
            const auto result = p.call(h, h.server.url());
            ASSERT_FALSE(result.has_value()) << p.label;
            EXPECT_TRUE(result.error().starts_with(std::string(p.name) + " returned invalid JSON: ")) << p.label << ": " << result.error();
        }
    }
}

TEST(ProviderFailures, HttpErrorsQuoteTheServer) {
    for (const auto& p : providers()) {
        Harness h;
        // The error shapes differ: Ollama's reply holds the message directly under "error", the
        // others nest it in an object. Both must end in the same sentence, with no usage recorded.
        const bool ollama = std::string_view(p.name) == "Ollama";
        h.server.script(p.method, p.path, test::Reply{500, ollama ? R"({"error":"boom"})" : R"({"error":{"message":"boom"}})"});
        EXPECT_EQ(p.call(h, h.server.url()).error(), std::string(p.name) + " request failed with HTTP 500: boom") << p.label;
        EXPECT_TRUE(h.usage.empty()) << p.label;
    }
}

TEST(ProviderFailures, IllFormedUtf8InARepliedTextIsReplaced) {
    Harness h;
    // The bytes E9 and FF are not valid UTF-8 where they stand. Each becomes its own U+FFFD and
    // the space between them survives.
    h.server.script("POST", "/v1/responses", test::Reply{200, "{\"output_text\":\"caf\xE9 \xFF\"}"});
    EXPECT_EQ(openai_run_text(h.app, "expand", "x", h.settings("openai"), std::nullopt), "caf\xEF\xBF\xBD \xEF\xBF\xBD");
    // C3 opens a two-byte sequence, but "(" cannot continue it. Just the first byte is replaced,
    // so the bracket is kept. An error body is repaired in the same way as an answer.
    h.server.script("GET", "/v1/models", test::Reply{418, "\xC3(teapot"});
    EXPECT_EQ(fetch_openai_models(h.app).error(), "OpenAI request failed with HTTP 418: \xEF\xBF\xBD(teapot");
}

}  // namespace
}  // namespace tavimore::ai
