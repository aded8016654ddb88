/*
 * Drives the control verbs of the browser host over HTTP and checks both the JSON that comes back
 * and the effect on the simulated desktop. A test calls `fixture.control` with a verb and a body,
 * reads the reply through `answer_of`, and compares it with `{"ok":true,"value":...}` or
 * `{"ok":false,"error":...}`. Googletest builds a new fixture for each test, so clipboard, windows
 * and tray do not carry over. Handlers run on the desktop's loop thread, so the tests wait for
 * them through a promise. The last two tests go round `control` to check the token and a host
 * without the simulated desktop.
 */
#include <gtest/gtest.h>

#include "browser/browser_app.h"
#include "framework/json.h"
#include "platform/browser/browser_host.h"

namespace tavimore::test {
namespace {

// Dereferences the result without a check, so it needs one that holds a response; `ASSERT_TRUE` on
// the result first stops the test when the call got none.
Json answer_of(const httplib::Result& response) { return Json::parse(response->body); }

class ControlSurfaceTest : public ::testing::Test {
protected:
    BrowserApp fixture;
};

TEST_F(ControlSurfaceTest, SetsAndReadsTheClipboardText) {
    auto empty = fixture.control("read_clipboard_text", "{}");
    ASSERT_TRUE(empty);
    // A clipboard that was never set reads as null, not as "". The extra parentheses keep the
    // preprocessor from splitting the braces at their commas.
    EXPECT_EQ(answer_of(empty), (Json{{"ok", true}, {"value", {{"text", nullptr}}}}));

    // In the raw string `\n` stays a backslash and an n, a JSON escape; the text expected below
    // has a real newline, so the match shows the body was decoded.
    auto set = fixture.control("set_clipboard_text", R"({"text":"héllo\nworld"})");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(fixture.desktop().clipboard().text(), "héllo\nworld");
    // A verb that takes no arguments accepts an empty body as well as `{}`.
    auto read = fixture.control("read_clipboard_text", "");
    EXPECT_EQ(answer_of(read)["value"]["text"], "héllo\nworld");
}

TEST_F(ControlSurfaceTest, ListsTheWindowsWithVisibilityPositionAndSize) {
    // The voice window is still hidden here, so this also shows that a position set on a hidden
    // window is kept and listed.
    ASSERT_TRUE(fixture.app().window("voice")->set_position({40, 50}));
    auto response = fixture.control("list_windows", "{}");
    ASSERT_TRUE(response);
    auto windows = answer_of(response)["value"];
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]["label"], "main");
    EXPECT_EQ(windows[0]["visible"], true);
    EXPECT_EQ(windows[0]["width"], 980);
    EXPECT_EQ(windows[1]["label"], "voice");
    EXPECT_EQ(windows[1]["visible"], false);
    EXPECT_EQ(windows[1]["front"], nullptr);
    EXPECT_EQ(windows[1]["x"], 40);
    EXPECT_EQ(windows[1]["y"], 50);
    EXPECT_EQ(windows[1]["height"], 380);
}

TEST_F(ControlSurfaceTest, ACloseRequestReachesTheWindowsHandlerOnTheLoop) {
    std::promise<bool> on_loop;
    fixture.app().window("main")->on_window_event([&](platform::WindowEvent event) {
        // A promise can be set once only, so other window events must not reach `set_value`.
        if (event == platform::WindowEvent::CloseRequested) on_loop.set_value(fixture.desktop().loop().on_loop_thread());
    });
    auto response = fixture.control("raise_window_event", R"({"window":"main","event":"close-requested"})");
    ASSERT_TRUE(response);
    EXPECT_EQ(answer_of(response), (Json{{"ok", true}, {"value", nullptr}}));
    // Blocks until the handler has run, whichever thread is ahead; the value says whether that was
    // the loop thread.
    EXPECT_TRUE(on_loop.get_future().get());
}

TEST_F(ControlSurfaceTest, ReadsTheEventsDeliveredToAWindow) {
    // `emit_to` reaches one window and `emit` reaches the voice window too, so voice has both
    // events, in the order sent.
    fixture.app().emit_to("voice", "voice-summon", Json{{"n", 1}});
    fixture.app().emit("theme-changed", Json{{"colorTheme", "mono"}});
    auto all = fixture.control("read_events", R"({"window":"voice"})");
    ASSERT_TRUE(all);
    auto events = answer_of(all)["value"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "voice-summon");
    EXPECT_EQ(events[0]["payload"], (Json{{"n", 1}}));
    EXPECT_EQ(events[1]["event"], "theme-changed");

    auto one = fixture.control("read_events", R"({"window":"voice","event":"theme-changed"})");
    EXPECT_EQ(answer_of(one)["value"].size(), 1u);
    // An event that went to another window gives an empty array, not null and not an error.
    auto main = fixture.control("read_events", R"({"window":"main","event":"voice-summon"})");
    EXPECT_EQ(answer_of(main)["value"], Json::array());
}

TEST_F(ControlSurfaceTest, ListsAndChoosesTrayItemsOnTheLoop) {
    auto none = fixture.control("list_tray_items", "{}");
    ASSERT_TRUE(none);
    EXPECT_EQ(answer_of(none)["value"], (Json{{"exists", false}, {"tooltip", ""}, {"items", Json::array()}}));

    std::promise<std::pair<std::string, bool>> chosen;
    platform::TraySpec spec;
    spec.tooltip = "Bexona Tavimore";
    spec.items = {{"show", "Show"}, {"quit", "Quit"}};
    spec.on_menu = [&](const std::string& id) { chosen.set_value({id, fixture.desktop().loop().on_loop_thread()}); };
    ASSERT_TRUE(fixture.desktop().tray().create(std::move(spec)));

    auto listed = fixture.control("list_tray_items", "{}");
    EXPECT_EQ(answer_of(listed)["value"],
              (Json{{"exists", true},
                    {"tooltip", "Bexona Tavimore"},
                    {"items", Json::array({Json{{"id", "show"}, {"label", "Show"}}, Json{{"id", "quit"}, {"label", "Quit"}}})}}));
    // The unknown id goes first on purpose of the check below: had it reached `on_menu`, the
    // promise would already hold "dance" and not "show".
    auto unknown = fixture.control("choose_tray_item", R"({"id":"dance"})");
    EXPECT_EQ(answer_of(unknown), (Json{{"ok", false}, {"error", "no menu item `dance`"}}));
    auto choose = fixture.control("choose_tray_item", R"({"id":"show"})");
    EXPECT_EQ(answer_of(choose), (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(chosen.get_future().get(), (std::pair<std::string, bool>{"show", true}));
}

TEST_F(ControlSurfaceTest, RefusesUnknownVerbsAndBadBodiesWithAnError) {
    // Each row is one refused request: 404 for a verb that does not exist, 400 for a known verb
    // with a body it cannot use. `[1]` is valid JSON but no object, and gets the same text as the
    // cut-off `{`.
    const struct {
        const char* verb;
        const char* body;
        int status;
        const char* error;
    } cases[] = {
        {"dance", "{}", 404, "unknown control verb: dance"},
        {"set_clipboard_text", "[1]", 400, "the body is not a JSON object"},
        {"set_clipboard_text", "{", 400, "the body is not a JSON object"},
        {"set_clipboard_text", "{}", 400,
         "invalid args `text` for command `set_clipboard_text`: command set_clipboard_text missing required key text"},
        {"set_clipboard_text", R"({"text":5})", 400,
         "invalid args `text` for command `set_clipboard_text`: invalid type: integer `5`, expected a string"},
        {"raise_window_event", R"({"window":"main","event":"explode"})", 400, "unknown window event: explode"},
        {"raise_window_event", R"({"window":"nope","event":"focused"})", 400, "window not found: nope"},
    };
    for (const auto& c : cases) {
        auto response = fixture.control(c.verb, c.body);
        ASSERT_TRUE(response) << c.verb;
        EXPECT_EQ(response->status, c.status) << c.verb << " " << c.body;
        EXPECT_EQ(answer_of(response), (Json{{"ok", false}, {"error", c.error}})) << c.verb << " " << c.body;
    }
}

TEST_F(ControlSurfaceTest, NeedsTheToken) {
    auto response = fixture.client(false)->Post("/__control/read_clipboard_text", "{}", "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401);
}

TEST(ControlSurfaceAbsent, WithoutTheSimulatedDesktopThereIsNoControlSurface) {
    platform::browser::BrowserHost host({});
    ASSERT_TRUE(host.start());
    httplib::Client client("127.0.0.1", host.port());
    // The valid token is sent so that the 404 speaks of the route; without it a 401 could hide
    // whether the route exists.
    auto response = client.Post("/__control/read_clipboard_text", {{"X-Tavimore-Token", host.token()}}, "{}",
                                "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
}

}  // namespace
}  // namespace tavimore::test
