/*
 * Exercises the browser host over real loopback connections: who is let in, what pages and scripts
 * it serves, how messages reach commands and how events travel back. Most tests share a fixture
 * that runs a whole application; a few start a bare host to check its address or its behaviour
 * without a desktop. Requests go in by HTTP and events come out on long-lived streams, so the
 * stream tests subscribe first, trigger something and then read until the expected text appears.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <regex>
#include <string>

#include "browser/browser_app.h"
#include "framework/json.h"
#include "oauth/browser_client.h"

namespace tavimore::test {
namespace {

using platform::browser::BrowserHost;

std::string origin_of(const BrowserHost& host) { return "http://127.0.0.1:" + std::to_string(host.port()); }

// Reads one event stream until `until` says enough; `on_open` runs once the stream is subscribed.
std::string read_stream(const BrowserApp& fixture, const std::string& path, const std::function<void()>& on_open,
                        const std::function<bool(const std::string&)>& until) {
    // The text is accumulated because a chunk can end in the middle of an event; both searches
    // therefore look at everything received so far.
    std::string received;
    bool opened = false;
    fixture.client()->Get(path.c_str(), [&](const char* data, std::size_t length) {
        received.append(data, length);
        // The marker stays in the accumulated text, so without the flag on_open would run again
        // for each later chunk.
        if (!opened && received.find(": open") != std::string::npos) {
            opened = true;
            on_open();
        }
        // Returning false makes the client abandon the request, which is the normal way out of an
        // endless stream. The Get therefore reports a failure, and its result is ignored.
        return !until(received);
    });
    return received;
}

TEST(BrowserHostUrl, IsLoopbackWithAFreshUrlSafeTokenPerRun) {
    BrowserHost first({});
    BrowserHost second({});
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    EXPECT_NE(first.port(), 0);
    // The token alphabet needs no escaping in a query string, so the address can be opened as it
    // is.
    EXPECT_TRUE(std::regex_match(first.url(), std::regex(R"(http://127\.0\.0\.1:\d+/\?token=[A-Za-z0-9_-]{43})")))
        << first.url();
    EXPECT_EQ(first.url(), origin_of(first) + "/?token=" + first.token());
    EXPECT_NE(first.token(), second.token());
    first.stop();
    second.stop();
}

TEST(BrowserHostUrl, AGivenPortInUseIsAnError) {
    BrowserHost first({});
    ASSERT_TRUE(first.start());
    // The first host picked a free port by itself; asking for that same port must fail instead of
    // quietly moving to another, since the caller expects the address it gave.
    BrowserHost second({.port = first.port()});
    auto started = second.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "cannot listen on 127.0.0.1:" + std::to_string(first.port()));
}

class BrowserHostTest : public ::testing::Test {
protected:
    // Built anew for each test, so the port, token, call count and queued events never carry over.
    BrowserApp fixture;
};

TEST_F(BrowserHostTest, RefusesRequestsWithoutTheTokenOrFromAnotherHostOrOrigin) {
    const std::string port = std::to_string(fixture.host().port());
    const std::string token = fixture.host().token();
    // A missing or wrong token gives 401, while a foreign Host or Origin gives 403 even with the
    // right token. Checking the host name matters because a foreign name can be made to resolve to
    // loopback, and the token alone would not notice.
    const struct {
        const char* name;
        httplib::Headers headers;
        std::string path;
        int status;
    } cases[] = {
        {"no token", {}, "/index.html", 401},
        {"wrong token", {{"X-Tavimore-Token", std::string(token.size(), 'A')}}, "/index.html", 401},
        {"wrong cookie", {{"Cookie", "tavimore_token_" + port + "=nope"}}, "/index.html", 401},
        {"cookie of another port", {{"Cookie", "tavimore_token_1=" + token}}, "/index.html", 401},
        {"foreign origin", {{"X-Tavimore-Token", token}, {"Origin", "http://evil.example"}}, "/index.html", 403},
        {"origin on another port", {{"X-Tavimore-Token", token}, {"Origin", "http://127.0.0.1:1"}}, "/index.html", 403},
        {"null origin", {{"X-Tavimore-Token", token}, {"Origin", "null"}}, "/index.html", 403},
        {"foreign host", {{"X-Tavimore-Token", token}, {"Host", "evil.example:" + port}}, "/index.html", 403},
        {"rebinding host", {{"X-Tavimore-Token", token}, {"Host", "attacker.localhost:" + port}}, "/", 403},
        {"ipc without token", {}, "/__tavimore/ipc?window=main", 401},
        {"header token", {{"X-Tavimore-Token", token}}, "/index.html", 200},
        {"cookie token", {{"Cookie", "a=b; tavimore_token_" + port + "=" + token}}, "/index.html", 200},
        {"own origin", {{"X-Tavimore-Token", token}, {"Origin", "http://localhost:" + port}}, "/index.html", 200},
        {"localhost host", {{"X-Tavimore-Token", token}, {"Host", "localhost:" + port}}, "/index.html", 200},
    };
    for (const auto& c : cases) {
        // The client is made without its default token header, so each row sends exactly the
        // credentials it lists.
        auto response = fixture.client(false)->Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->status, c.status) << c.name;
        if (c.status != 200) {
            // A refusal must not carry the page along with its error status.
            EXPECT_EQ(response->body.find("<html"), std::string::npos) << c.name;
        }
    }
}

TEST_F(BrowserHostTest, ARefusedMessageNeverReachesACommand) {
    const std::string port = std::to_string(fixture.host().port());
    const std::string token = fixture.host().token();
    // The fixture's start-up call has already been counted, so the comparison needs this starting
    // value.
    const int before = fixture.calls();
    const httplib::Headers refused[] = {
        {},
        {{"X-Tavimore-Token", token}, {"Origin", "http://evil.example"}},
        {{"X-Tavimore-Token", token}, {"Host", "evil.example:" + port}},
    };
    for (const auto& headers : refused) {
        auto response = fixture.client(false)->Post("/__tavimore/ipc?window=main", headers, R"({"id":1,"cmd":"echo"})",
                                                    "application/json");
        ASSERT_TRUE(response);
        EXPECT_NE(response->status, 200);
    }
    EXPECT_EQ(fixture.calls(), before);
}

TEST_F(BrowserHostTest, TheTokenInTheQuerySetsAStrictHttpOnlyCookieThatLaterRequestsCarry) {
    auto client = fixture.client(false);
    auto first = client->Get(("/?token=" + fixture.host().token()).c_str());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    const std::string cookie = first->get_header_value("Set-Cookie");
    const std::string name = "tavimore_token_" + std::to_string(fixture.host().port());
    // HttpOnly keeps the token away from page scripts, and SameSite=Strict keeps browsers from
    // attaching it to requests started by other sites.
    EXPECT_EQ(cookie, name + "=" + fixture.host().token() + "; Path=/; HttpOnly; SameSite=Strict");
    // Cutting at the first semicolon leaves "name=value", which is what a browser sends back; the
    // attributes stay behind.
    auto later = client->Get("/index.html", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
    // A request that already came in by cookie does not get it set again.
    EXPECT_FALSE(later->has_header("Set-Cookie"));
}

TEST_F(BrowserHostTest, EveryPageCarriesThePolicyFramableOnlyByItsOwnOrigin) {
    // This is kTestPolicy with two changes: the asset set's hash joins script-src, and
    // frame-ancestors turns from 'none' to 'self' so that a page of the same origin can frame the
    // window pages.
    const std::string policy = "default-src 'self'; script-src 'self' 'sha256-test'; connect-src 'self' ipc: "
                               "http://ipc.localhost; object-src 'none'; frame-ancestors 'self'";
    // An unknown window and an unknown path both get the index page with status 200, and they must
    // carry the same policy as the real ones.
    for (const char* path : {"/index.html", "/index.html?window=voice", "/index.html?window=foo", "/no/such/page"}) {
        auto response = fixture.client()->Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 200) << path;
        EXPECT_EQ(response->get_header_value("Content-Type"), "text/html") << path;
        EXPECT_EQ(response->get_header_value("Content-Security-Policy"), policy) << path;
    }
    auto script = fixture.client()->Get("/assets/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript");
    EXPECT_FALSE(script->has_header("Content-Security-Policy"));
    auto desk = fixture.client()->Get("/");
    ASSERT_TRUE(desk);
    // The semicolon straight after 'self' shows that the front end's script hash was not added to
    // the desk's policy. The desk also keeps 'none', so nothing may frame it.
    EXPECT_NE(desk->get_header_value("Content-Security-Policy").find("script-src 'self';"), std::string::npos);
    EXPECT_NE(desk->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
}

TEST_F(BrowserHostTest, AWindowPageLoadsItsBridgeFirstInTheHead) {
    const struct {
        const char* path;
        const char* bridge;  // none: a page of no window, served as in a plain browser
    } cases[] = {
        {"/index.html", "/__tavimore/bridge.js?window=main"},
        {"/index.html?window=voice", "/__tavimore/bridge.js?window=voice"},
        {"/index.html?window=foo", nullptr},
        {"/elsewhere", nullptr},
    };
    for (const auto& c : cases) {
        auto response = fixture.client()->Get(c.path);
        ASSERT_TRUE(response) << c.path;
        const auto& body = response->body;
        if (c.bridge == nullptr) {
            EXPECT_EQ(body.find("__tavimore/bridge.js"), std::string::npos) << c.path;
            continue;
        }
        auto head = body.find("<head>");
        auto bridge = body.find(std::string("<script src=\"") + c.bridge + "\"></script>");
        auto module = body.find("<script type=\"module\"");
        ASSERT_NE(bridge, std::string::npos) << body;
        // "<head>" is six characters long, so the bridge starts right behind it with nothing
        // between.
        EXPECT_EQ(bridge, head + 6) << body;
        // A plain script runs while the page is parsed and a module waits until parsing ends, so
        // the application code finds the bridge already in place.
        EXPECT_LT(bridge, module);
    }
}

TEST_F(BrowserHostTest, TheBridgeScriptIsTheWindowsBridgeOverOurTransport) {
    auto response = fixture.client()->Get("/__tavimore/bridge.js?window=voice");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), "text/javascript");
    const auto& script = response->body;
    // The label is written into the script, and both addresses below repeat it; a mismatch would
    // send messages as one window and listen as another.
    EXPECT_NE(script.find("const label = \"voice\";"), std::string::npos);
    EXPECT_NE(script.find("\"/__tavimore/ipc?window=voice\""), std::string::npos);
    EXPECT_NE(script.find("\"/__tavimore/events?window=voice\""), std::string::npos);
    EXPECT_NE(script.find("__TAVIMORE_DELIVER__"), std::string::npos);
    // This name must not appear in what is served, whereas the delivery hook must.
    EXPECT_EQ(script.find("__TAVIMORE_TRANSPORT__"), std::string::npos);

    auto unknown = fixture.client()->Get("/__tavimore/bridge.js?window=nope");
    ASSERT_TRUE(unknown);
    // Unlike pages, a bridge for an unknown window has no fallback.
    EXPECT_EQ(unknown->status, 404);
}

TEST_F(BrowserHostTest, ACommandRoundTripAnswersWithTheValueOrTheExactErrorText) {
    // A failed command still answers with HTTP 200; "ok" tells success from failure, and "id" lets
    // the page match the reply to its call. Whole bodies are compared, so field order and exact
    // error text are part of what is checked.
    const struct {
        std::string body;
        std::string reply;
    } cases[] = {
        {R"({"id":7,"cmd":"echo","args":{"x":[1,"two"]}})", R"({"id":7,"ok":true,"value":{"x":[1,"two"]}})"},
        {R"({"id":8,"cmd":"fail_with","args":{"text":"No image on the clipboard."}})",
         R"({"id":8,"ok":false,"error":"No image on the clipboard."})"},
        {R"({"id":9,"cmd":"nope","args":{}})", R"({"id":9,"ok":false,"error":"Command nope not found"})"},
        {R"({"id":10,"cmd":"plugin:window|show","args":{}})",
         R"({"id":10,"ok":false,"error":"Command plugin:window|show not allowed by ACL"})"},
    };
    for (const auto& c : cases) {
        auto response = fixture.ipc("main", c.body);
        ASSERT_TRUE(response) << c.body;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(response->body, c.reply);
    }
}

TEST_F(BrowserHostTest, AMessageThatIsNotJsonIsAnsweredOnce) {
    auto response = fixture.ipc("main", "this is { not json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    // No id could be read from the message, so the reply carries null.
    EXPECT_EQ(response->body, R"({"id":null,"ok":false,"error":"invalid IPC message: not a JSON object"})");
    // The connection stays usable: the next message gets its own single answer.
    auto next = fixture.ipc("main", R"({"id":1,"cmd":"echo","args":{}})");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, R"({"id":1,"ok":true,"value":{}})");
}

TEST_F(BrowserHostTest, AMessageWithoutAWindowOrTooLargeIsRefusedWithAReply) {
    // Posted directly because the ipc() helper always adds a window to the address.
    auto no_window = fixture.client()->Post("/__tavimore/ipc", R"({"id":1,"cmd":"echo"})", "application/json");
    ASSERT_TRUE(no_window);
    EXPECT_EQ(no_window->status, 400);
    EXPECT_EQ(no_window->body, R"({"id":null,"ok":false,"error":"invalid IPC message: no window"})");

    // The "b" string alone is 16 * 1024 * 1024 = 16,777,216 characters, and the JSON around it
    // takes the body just past 16 MiB.
    std::string big = R"({"id":1,"cmd":"echo","args":{"b":")" + std::string(16u * 1024u * 1024u, 'A') + "\"}}";
    auto too_large = fixture.ipc("main", big);
    ASSERT_TRUE(too_large);
    EXPECT_EQ(too_large->status, 413);
}

TEST_F(BrowserHostTest, AMessageNestedAHundredThousandDeepIsRefusedAndTheHostLivesOn) {
    const int calls_before = fixture.calls();
    // A parser that recurses once per level could exhaust its stack on this, so the depth has to
    // be limited before or during parsing. The text itself is just 200,000 characters, far below
    // the size that gets a 413.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The nesting sits once in the id and once in the arguments. The second message has a readable
    // id of 4, yet its reply also says null, because the message is refused as a whole.
    for (const std::string& message : {R"({"id":)" + deep + "}", R"({"id":4,"cmd":"echo","args":{"a":)" + deep + "}}"}) {
        auto response = fixture.ipc("main", message);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->body, R"({"id":null,"ok":false,"error":"invalid IPC message: nested deeper than 256 levels"})");
    }
    auto control = fixture.control("set_clipboard_text", R"({"text":)" + deep + "}");
    ASSERT_TRUE(control);
    // The control surface applies the same depth limit but answers in its own form, without an id.
    EXPECT_EQ(control->body, R"({"ok":false,"error":"the body is nested deeper than 256 levels"})");
    auto next = fixture.ipc("main", R"({"id":5,"cmd":"echo","args":{}})");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, R"({"id":5,"ok":true,"value":{}})");
    // The one added call is the echo just above, which also shows that the host still works after
    // the refusals.
    EXPECT_EQ(fixture.calls(), calls_before + 1) << "no refused message reached a command";
}

TEST_F(BrowserHostTest, AGoodClientIsServedWhileManySlowConnectionsAndEventStreamsAreOpen) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(fixture.host().port()) + "\r\n";
    std::vector<std::unique_ptr<BrowserConnection>> slow, streams;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<BrowserConnection>(fixture.host().port()));
        // The blank line that ends the headers is never sent, so the host keeps waiting for the
        // rest. The vector holds each connection open until the test ends.
        slow.back()->send("POST /__tavimore/ipc?window=main HTTP/1.1\r\n" + host);  // and never the rest
    }
    for (int i = 0; i < 100; ++i) {
        streams.push_back(std::make_unique<BrowserConnection>(fixture.host().port()));
        streams.back()->send("GET /__tavimore/events?window=voice HTTP/1.1\r\n" + host + "X-Tavimore-Token: " +
                             fixture.host().token() + "\r\n\r\n");
        // Waiting for the marker makes sure each stream is really subscribed before the next
        // opens, so all 100 are being served when the calls below are made.
        ASSERT_NE(streams.back()->read_until(": open").find(": open"), std::string::npos);
    }
    for (int call = 1; call <= 3; ++call) {
        // With 300 connections open, a host that tied up a worker for each one could run out of
        // workers, and these calls would time out.
        auto response = fixture.ipc("main", R"({"id":)" + std::to_string(call) + R"(,"cmd":"echo","args":{"n":1}})");
        ASSERT_TRUE(response) << "call " << call;
        EXPECT_EQ(response->body, R"({"id":)" + std::to_string(call) + R"(,"ok":true,"value":{"n":1}})");
    }
    fixture.app().emit_to("voice", "voice-summon", Json{{"n", 2}});
    // The stream opened last is the one read, which shows that events still get through with all
    // the others connected.
    EXPECT_NE(streams.back()->read_until("voice-summon").find("voice-summon"), std::string::npos);
}

TEST_F(BrowserHostTest, StoppingAnswersACallStillWaitingForItsCommand) {
    // The future is fetched before the call starts, and once only, because a promise hands out its
    // future a single time.
    auto arrived = fixture.held_arrived();
    // The request blocks until it is answered, so it needs a thread of its own while this one
    // stops the host.
    auto call = std::async(std::launch::async, [this] { return fixture.ipc("main", R"({"id":3,"cmd":"hold"})"); });
    // Without this wait the host could stop before the call got to its command, and the test would
    // check a refused connection instead of a pending call.
    arrived.wait();
    // The held call is never released, so stopping has to answer it. The fixture's destructor
    // stops the host again, so a second stop must do no harm.
    fixture.host().stop();
    auto response = call.get();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 503);
    // This reply comes from the host and not from the command, so it has a null id although the
    // request carried 3.
    EXPECT_EQ(response->body, R"({"id":null,"ok":false,"error":"the application is not running"})");
}

TEST_F(BrowserHostTest, AnEventFromTheBackEndReachesTheWindowsStream) {
    auto app = fixture.app();
    // "forest" belongs to the last event sent. Once it has arrived, anything sent earlier to this
    // stream would have arrived too, so the missing "not-for-voice" proves that it was kept from
    // this window.
    auto received = read_stream(
        fixture, "/__tavimore/events?window=voice",
        [&] {
            app.emit_to("voice", "voice-summon", Json{{"n", 1}});
            app.emit_to("main", "not-for-voice", nullptr);
            // Sent without a target, so it must reach this window as well.
            app.emit("theme-changed", Json{{"colorTheme", "forest"}});
        },
        [](const std::string& text) { return text.find("forest") != std::string::npos; });
    // Each delivery names its window beside the message; the event name and payload sit inside
    // that message.
    auto summon = received.find("event: deliver\ndata: {\"window\":\"voice\",\"message\":{\"event\":\"voice-summon\"");
    auto theme = received.find("\"event\":\"theme-changed\"");
    ASSERT_NE(summon, std::string::npos) << received;
    EXPECT_NE(received.find("\"payload\":{\"n\":1}"), std::string::npos) << received;
    EXPECT_LT(summon, theme);
    EXPECT_EQ(received.find("not-for-voice"), std::string::npos);
}

TEST_F(BrowserHostTest, EventsForAPageNotYetConnectedAreKeptUntilItConnects) {
    auto app = fixture.app();
    // No stream for this window is open yet, so both events have to wait in the host.
    app.emit_to("voice", "first", Json{{"i", 1}});
    app.emit_to("voice", "second", Json{{"i", 2}});
    auto received = read_stream(
        fixture, "/__tavimore/events?window=voice", [] {},
        [](const std::string& text) { return text.find("\"second\"") != std::string::npos; });
    auto first = received.find("\"first\"");
    ASSERT_NE(first, std::string::npos) << received;
    // Queued events must keep the order in which they were sent, or a page would apply older state
    // over newer.
    EXPECT_LT(first, received.find("\"second\""));
}

TEST_F(BrowserHostTest, TheDeskStreamFollowsWhichWindowsAreVisible) {
    auto app = fixture.app();
    // The window is shown after the stream has opened, so the output holds a state from before the
    // change and one from after it. Reading stops at the entry where "voice" is visible.
    auto received = read_stream(
        fixture, "/__tavimore/events?desk=1", [&] { ASSERT_TRUE(app.window("voice")->show()); },
        [](const std::string& text) {
            return text.find(R"("label":"voice","title":"Voice","url":"index.html?window=voice","visible":true)") !=
                   std::string::npos;
        });
    auto first = received.find("event: windows\n");
    ASSERT_NE(first, std::string::npos);
    // The main window starts visible and holds the focus, and "front" 0 marks it as the topmost.
    EXPECT_NE(received.find(R"("label":"main","title":"Main","url":"index.html","visible":true,"focused":true,"front":0)"),
              std::string::npos)
        << received;
    // The test context leaves this window hidden, so this entry must come from a state sent before
    // show().
    EXPECT_NE(received.find(R"("label":"voice","title":"Voice","url":"index.html?window=voice","visible":false)"),
              std::string::npos);
    // The sizes are those given in the window table, 360 by 380, written as floating-point
    // numbers.
    EXPECT_NE(received.find(R"("logicalWidth":360.0,"logicalHeight":380.0)"), std::string::npos);
}

TEST_F(BrowserHostTest, TheDeskPageLoadsItsOwnScriptAndStyle) {
    auto page = fixture.client()->Get("/");
    ASSERT_TRUE(page);
    // With "defer" the script runs after the page has been parsed, so it finds the page's elements
    // in place.
    EXPECT_NE(page->body.find("<script src=\"/__tavimore/desk.js\" defer></script>"), std::string::npos);
    for (const char* path : {"/__tavimore/desk.js", "/__tavimore/desk.css"}) {
        auto asset = fixture.client()->Get(path);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->status, 200) << path;
    }
}

TEST(BrowserHostAlone, WithoutTheSimulatedDesktopTheDeskShowsTheWindowTable) {
    BrowserHost host({});
    ASSERT_TRUE(host.start());
    platform::WindowSpec main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Main";
    main.size = {980, 760};
    main.visible = true;
    // No application and no simulated desktop are attached, so the test itself registers the
    // window that the desk should list.
    ASSERT_TRUE(host.create_view(main));
    httplib::Client client("127.0.0.1", host.port());
    std::string received;
    // This client is not made by the fixture, so the token has to be passed by hand.
    client.Get("/__tavimore/events?desk=1", {{"X-Tavimore-Token", host.token()}}, [&](const char* data, std::size_t length) {
        received.append(data, length);
        return received.find("event: windows") == std::string::npos;
    });
    // Visibility comes from the window table as given, but with no desktop to report focus,
    // "focused" stays false even for the sole window.
    EXPECT_NE(received.find(R"("label":"main","title":"Main","url":"index.html","visible":true,"focused":false,"front":0)"),
              std::string::npos)
        << received;
}

}  // namespace
}  // namespace tavimore::test
