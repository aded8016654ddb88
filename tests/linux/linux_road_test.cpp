// The selection road on a real X session with a real editor (mousepad): the inline-mode shortcut captures
// the selection with Ctrl+C and puts the user's clipboard back, a paste-back lands in the editor, and a mouse
// selection is seen through PRIMARY without any keystroke.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "linux/mousepad.h"
#include "linux/road_app.h"
#include "platform/sim/sim_web_host.h"
#include "selection_watcher/watcher_state.h"
#include "support/eventually.h"
#include "support/x_session.h"

namespace tavimore::platform::linux_desktop {
namespace {

using test::eventually;
using test::run_program;

std::string clipboard_text() { return run_program({"xclip", "-selection", "clipboard", "-o"}).out; }

void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(run_program(args).status, 0);
}

class SelectionRoad : public ::testing::Test {
protected:
    void SetUp() override {
        TAVIMORE_REQUIRE_X_SESSION();
        for (const char* program : {"xclip", "xdotool", "mousepad"})
            if (!test::on_path(program)) GTEST_SKIP() << program << " is not installed: selection road not tested";
        app_ = std::make_unique<RoadApp>();
        ASSERT_TRUE(app_->running());
        ASSERT_TRUE(app_->services().missing().empty()) << app_->services().missing().front();
    }
    void TearDown() override {
        if (editor_ > 0) test::end_program(editor_);
        app_.reset();
    }

    // Opens the text in mousepad and waits until its window is in front.
    void open_editor(const std::string& text) {
        const auto file = temp_.path() / "road.txt";
        std::ofstream(file) << text;
        editor_ = start_mousepad(temp_.path(), file);
        auto window = wait_for_front_window(*app_->services().foreground(), "road.txt");
        ASSERT_TRUE(window) << "mousepad did not come to the front";
        editor_window_ = *window;
    }

    // The user's clipboard, as another program put it there.
    void user_copies(const std::string& text) {
        const auto before = app_->services().clipboard()->sequence_number();
        ASSERT_EQ(run_program({"xclip", "-selection", "clipboard", "-i"}, text, false).status, 0);
        ASSERT_TRUE(eventually([&] { return app_->services().clipboard()->sequence_number() != before; }));
    }

    std::vector<Json> events(const std::string& window, const std::string& event) { return app_->sim().pages().payloads(window, event); }

    testing::TempDir temp_;
    std::unique_ptr<RoadApp> app_;
    pid_t editor_ = -1;
    NativeWindow editor_window_ = 0;
};

TEST_F(SelectionRoad, ACopyIsReadWithItsSourceApplication) {
    if (!test::on_path("xterm")) GTEST_SKIP() << "xterm is not installed";
    editor_ = test::start_program({"xterm", "-title", "copy source"});
    auto& foreground = *app_->services().foreground();
    ASSERT_TRUE(eventually([&] {
        auto front = foreground.foreground_window();
        return front && foreground.window_title(*front) == "copy source";
    }));
    user_copies("copied in a terminal");
    const auto snapshot = app_->call("main", "read_clipboard_snapshot", Json::object());
    ASSERT_TRUE(snapshot.ok) << snapshot.value.dump();
    EXPECT_EQ(snapshot.value["text"], "copied in a terminal");
    EXPECT_EQ(snapshot.value["sourceApp"]["name"], "xterm");
    EXPECT_EQ(snapshot.value["sourceApp"]["id"], "xterm");
    EXPECT_TRUE(snapshot.value["sourceApp"]["path"].get<std::string>().ends_with("/xterm"));
}

TEST_F(SelectionRoad, ShortcutCapturesTheSelectionAndPasteBackLandsInTheEditor) {
    open_editor("hello world");
    user_copies("the user's clip");
    xdotool({"key", "ctrl+End", "shift+ctrl+Left"});
    std::atomic<int> copies{0};
    auto watch = app_->services().input()->watch_keyboard([&](const KeyHookEvent& key) {
        if (key.key == Key::C && !key.up && key.injected) ++copies;
    });
    ASSERT_TRUE(watch);
    xdotool({"key", "alt+shift+v"});
    ASSERT_TRUE(app_->deliver_inline_shortcut());
    app_->services().input()->catch_up();
    EXPECT_EQ(copies.load(), 1);  // the shortcut copies with Ctrl+C, as everywhere but in terminals
    app_->services().input()->unwatch(*watch);

    const auto configs = events("inline_overlay", "inline-overlay-config");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0]["selection"], "world");
    EXPECT_EQ(configs[0]["diagnostics"]["capturedViaCtrlC"], true);
    EXPECT_EQ(configs[0]["sourceApp"]["name"], "mousepad");
    EXPECT_EQ(clipboard_text(), "the user's clip");

    const auto pasted = app_->call("inline_overlay", "inline_paste_back", Json{{"text", "planet"}});
    ASSERT_TRUE(pasted.ok) << pasted.value.dump();
    EXPECT_EQ(clipboard_text(), "the user's clip");  // restored once the editor had fetched the result

    // The editor's text, read back through its own copy.
    xdotool({"key", "ctrl+a", "ctrl+c"});
    EXPECT_TRUE(eventually([] { return clipboard_text() == "hello planet"; })) << clipboard_text();
}

TEST_F(SelectionRoad, InATerminalTheShortcutReadsTheSelectionWithoutCtrlC) {
    if (!test::on_path("xterm")) GTEST_SKIP() << "xterm is not installed";
    editor_ = test::start_program(
        {"xterm", "-title", "terminal road", "-e", "sh", "-c", "for i in $(seq 60); do echo terminal words; done; exec cat"});
    auto window = wait_for_front_window(*app_->services().foreground(), "terminal road");
    ASSERT_TRUE(window);
    user_copies("the user's clip");
    const auto geometry = run_program({"xdotool", "getwindowgeometry", "--shell", std::to_string(*window)}).out;
    auto value = [&](const std::string& key) { return std::stoi(geometry.substr(geometry.find(key + "=") + key.size() + 1)); };
    // A triple click on a line selects it: xterm puts it in PRIMARY. Every line but the last holds the words.
    xdotool({"mousemove", std::to_string(value("X") + value("WIDTH") / 2), std::to_string(value("Y") + value("HEIGHT") / 2), "click",
             "--repeat", "3", "--delay", "60", "1"});
    ASSERT_TRUE(eventually([&] { return app_->services().clipboard()->read_primary_text().value_or("").starts_with("terminal words"); }));

    std::atomic<int> copies{0};
    auto watch = app_->services().input()->watch_keyboard([&](const KeyHookEvent& key) {
        if (key.key == Key::C && !key.up && key.injected) ++copies;
    });
    ASSERT_TRUE(watch);
    xdotool({"key", "alt+shift+v"});
    ASSERT_TRUE(app_->deliver_inline_shortcut());
    app_->services().input()->catch_up();
    EXPECT_EQ(copies.load(), 0);  // Ctrl+C would have interrupted the program in the terminal
    app_->services().input()->unwatch(*watch);

    const auto configs = events("inline_overlay", "inline-overlay-config");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_TRUE(configs[0]["selection"].get<std::string>().starts_with("terminal words"));
    EXPECT_EQ(configs[0]["diagnostics"]["capturedViaCtrlC"], true);
    EXPECT_EQ(configs[0]["sourceApp"]["name"], "xterm");
    EXPECT_EQ(clipboard_text(), "the user's clip");
}

TEST_F(SelectionRoad, PasteBackIntoXtermUsesItsOwnPasteKey) {
    if (!test::on_path("xterm")) GTEST_SKIP() << "xterm is not installed";
    // What is pasted at the prompt reaches the program once the line is entered: cat keeps it in a file.
    const auto typed = temp_.path() / "typed.txt";
    editor_ = test::start_program({"xterm", "-title", "paste road", "-e", "sh", "-c", "exec cat > " + typed.string()});
    ASSERT_TRUE(wait_for_front_window(*app_->services().foreground(), "paste road"));
    user_copies("the user's clip");
    xdotool({"key", "alt+shift+v"});
    ASSERT_TRUE(app_->deliver_inline_shortcut());
    ASSERT_EQ(events("inline_overlay", "inline-overlay-config").size(), 1u);

    // Ctrl+V would type a control character here: xterm pastes PRIMARY with Shift+Insert.
    const auto pasted = app_->call("inline_overlay", "inline_paste_back", Json{{"text", "planet"}});
    ASSERT_TRUE(pasted.ok) << pasted.value.dump();
    EXPECT_EQ(clipboard_text(), "the user's clip");
    // The main window, brought forward over the terminal, pastes into it too.
    ASSERT_TRUE(app_->call("main", "show_main_window", Json::object()).ok);
    const auto again = app_->call("main", "popup_paste_back", Json{{"text", " and moon"}});
    ASSERT_TRUE(again.ok) << again.value.dump();
    xdotool({"key", "Return"});
    auto line = [&] {
        std::ifstream in(typed);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(eventually([&] { return line() == "planet and moon\n"; })) << line();
}

TEST_F(SelectionRoad, MouseSelectionIsSeenThroughPrimaryWithoutAnyKeystroke) {
    std::string text = "first line\n";
    for (int i = 0; i < 40; ++i) text += "alpha beta gamma\n";
    open_editor(text);
    user_copies("the user's clip");
    // The editor handles input once a keyboard selection of its first line shows in PRIMARY.
    xdotool({"key", "ctrl+Home", "shift+End"});
    ASSERT_TRUE(eventually([&] { return app_->services().clipboard()->read_primary_text() == "first line"; }));
    xdotool({"key", "ctrl+Home"});

    std::atomic<int> copies{0};
    auto watch = app_->services().input()->watch_keyboard([&](const KeyHookEvent& key) {
        if (key.key == Key::C && !key.up) ++copies;
    });
    ASSERT_TRUE(watch);
    const auto geometry = run_program({"xdotool", "getwindowgeometry", "--shell", std::to_string(editor_window_)}).out;
    auto value = [&](const std::string& key) {
        const auto at = geometry.find(key + "=");
        return std::stoi(geometry.substr(at + key.size() + 1));
    };
    const int x = value("X") + value("WIDTH") / 2;
    const int y = value("Y") + value("HEIGHT") / 2;
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "3", "--delay", "60", "1"});

    ASSERT_TRUE(eventually([&] { return !events("main", "selection-detected").empty(); }))
        << "selected now: " << app_->services().clipboard()->read_primary_text().value_or("(nothing)");
    const auto detected = events("main", "selection-detected").back();
    EXPECT_EQ(detected["source"], "ctrl_c");
    EXPECT_EQ(detected["app_name"], "mousepad");
    const auto last = selection_watcher::watcher_state(app_->handle()).last_selection.get();
    ASSERT_TRUE(last);
    EXPECT_NE(last->text.find("alpha beta gamma"), std::string::npos) << last->text;
    EXPECT_EQ(copies.load(), 0);  // no Ctrl+C went to the editor
    EXPECT_EQ(clipboard_text(), "the user's clip");
    app_->services().input()->unwatch(*watch);
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
