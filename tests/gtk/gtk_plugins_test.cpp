// The framework plugins of the GTK host, called as a page would call them, on a real X server: clipboard
// text against xclip, the file dialog's options, relaunch.
#include <gtest/gtest.h>

#include "gtk/host_app.h"
#include "platform/gtk/clipboard_plugin.h"
#include "platform/gtk/dialog_plugin.h"
#include "platform/gtk/process_plugin.h"
#include "support/x_session.h"

namespace tavimore::test {
namespace {

framework::App::Answer call(framework::App& app, std::string_view command, Json args) {
    return app.invoke("main", command, std::move(args)).get();
}

template <class P, class... A>
std::function<std::vector<std::unique_ptr<framework::Plugin>>()> plugin(A... args) {
    return [=] {
        std::vector<std::unique_ptr<framework::Plugin>> out;
        out.push_back(std::make_unique<P>(args...));
        return out;
    };
}

TEST(GtkClipboardPlugin, TextGoesToAndComesFromOtherPrograms) {
    TAVIMORE_REQUIRE_X_SESSION();
    HostScenario scenario{.name = "idle", .plugins = plugin<platform::gtk::ClipboardPlugin>()};
    scenario.control = [](framework::App& app) {
        auto written = call(app, "plugin:clipboard-manager|write_text", {{"text", "héllo \"there\"\nline"}});
        EXPECT_TRUE(written.ok) << written.value.dump();
        // xclip reads while our loop serves the selection.
        EXPECT_EQ(run_program({"xclip", "-o", "-selection", "clipboard"}).out, "héllo \"there\"\nline");
        auto read = call(app, "plugin:clipboard-manager|read_text", Json::object());
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.value, "héllo \"there\"\nline");
        auto missing = call(app, "plugin:clipboard-manager|write_text", Json::object());
        EXPECT_FALSE(missing.ok);
        EXPECT_EQ(missing.value, "invalid args `text` for command `plugin:clipboard-manager|write_text`: command "
                                 "plugin:clipboard-manager|write_text missing required key text");
        app.handle().exit(0);
    };
    EXPECT_EQ(run_host(scenario, temp_dir("gtk-clipboard")).exit_code, 0);
}

// The chooser itself is not driven: keys sent to it were lost now and then (they raced its focus and folder
// loading, which no signal tells the test about), so only the refusal of bad options is checked here.
TEST(GtkDialogPlugin, OpenRefusesBadOptions) {
    TAVIMORE_REQUIRE_X_SESSION();
    HostScenario scenario{.name = "idle", .plugins = plugin<platform::gtk::DialogPlugin>()};
    scenario.control = [](framework::App& app) {
        const std::vector<std::pair<Json, std::string>> cases = {
            {{{"options", {{"multiple", "yes"}}}}, "dialog option multiple must be true or false"},
            {{{"options", {{"title", 3}}}}, "dialog option title must be a string"},
            {{{"options", "all"}}, "invalid args `options` for command open: expected an object"},
            {{{"options", {{"filters", {{{"name", "Programs"}}}}}}},
             "a dialog filter needs a name and a list of extensions"},
            {{{"options", {{"filters", {{{"name", "P"}, {"extensions", {1}}}}}}}},
             "a dialog filter extension must be a string"},
            {{{"options", {{"filters", {{{"name", "P"}, {"extensions", Json::array()}, {"mimeTypes", "x"}}}}}}},
             "a dialog filter's mimeTypes must be a list"},
            {{{"options", {{"filters", {{{"name", "P"}, {"extensions", Json::array()}, {"mimeTypes", {true}}}}}}}},
             "a dialog filter content type must be a string"},
        };
        for (const auto& [args, error] : cases) {
            auto answer = call(app, "plugin:dialog|open", args);
            EXPECT_FALSE(answer.ok) << args.dump();
            EXPECT_EQ(answer.value, error) << args.dump();
        }
        app.handle().exit(0);
    };
    EXPECT_EQ(run_host(scenario, temp_dir("gtk-dialog")).exit_code, 0);
}

TEST(GtkProcessPlugin, RestartEndsTheApplicationAndAsksForARelaunch) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto request = std::make_shared<platform::gtk::RelaunchRequest>();
    HostScenario scenario{.name = "idle", .plugins = plugin<platform::gtk::ProcessPlugin>(request)};
    scenario.control = [](framework::App& app) {
        auto answer = call(app, "plugin:process|restart", Json::object());
        EXPECT_TRUE(answer.ok);
    };
    EXPECT_EQ(run_host(scenario, temp_dir("gtk-process")).exit_code, 0);
    EXPECT_TRUE(request->requested);
}

}  // namespace
}  // namespace tavimore::test
