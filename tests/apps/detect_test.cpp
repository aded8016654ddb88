/*
 * Drives a simulated desktop to check how applications are recognised, named and given icons.
 * Windows opened through the simulator decide what detection reports, and the commands are called
 * as the main window would call them. An icon is handed out just for a path the application has
 * already met, by listing it as installed, seeing it run or having it picked, so several tests
 * depend on what happened before the icon request.
 */
#include <gtest/gtest.h>

#include "apps/detect.h"
#include "image/base64.h"
#include "image/png.h"
#include "selection/selection_sim.h"

namespace tavimore::apps {
namespace {

using platform::sim::SimFileKind;
using selection_testing::SelectionSim;

TEST(Detect, HostsAreNamedByTitleAndOurOwnWindowGivesTheLastOther) {
    SelectionSim sim;
    EXPECT_EQ(detect_foreground_app(sim.handle()), std::nullopt);
    sim.open_app(sim.apps().own_process_id(), "C:\\Tavimore\\Tavimore.exe", "Bexona Tavimore");
    // Our own window is in front but no other application has been seen yet, so there is no last
    // one to fall back on.
    EXPECT_EQ(detect_foreground_app(sim.handle()), std::nullopt);

    sim.open_app(20, "C:\\Program Files\\Google\\Chrome.exe", "Inbox (3) - Gmail - Google Chrome");
    // The browser is only the host here: name and id come from the title, while the path stays
    // that of the browser's executable.
    const AppInfo gmail{"Gmail", "gmail", "C:\\Program Files\\Google\\Chrome.exe"};
    EXPECT_EQ(detect_foreground_app(sim.handle()), gmail);
    sim.open_app(sim.apps().own_process_id(), "C:\\Tavimore\\Tavimore.exe", "Bexona Tavimore");
    // Focusing our own window must not replace the remembered application, otherwise a command
    // started from it would lose its target.
    EXPECT_EQ(detect_foreground_app(sim.handle()), gmail);

    sim.open_app(21, "C:\\Tools\\tool.exe.exe", "tool");
    // One ".exe" is removed, not every one, so "tool.exe.exe" becomes "tool.exe".
    EXPECT_EQ(detect_foreground_app(sim.handle()), (AppInfo{"tool.exe", "tool.exe", "C:\\Tools\\tool.exe.exe"}));
    // An elevated process cannot be opened for its image path: nothing detected.
    sim.open_app(22, "C:\\Windows\\regedit.exe", "Registry Editor", "", true);
    EXPECT_EQ(detect_foreground_app(sim.handle()), std::nullopt);
}

TEST(Detect, ExeNameIsKnownForElevatedProcessesToo) {
    SelectionSim sim;
    sim.apps().add_process(30, "C:\\Windows\\RegEdit.EXE", true);
    sim.apps().add_process(31, "/usr/bin/gedit");
    auto& fg = sim.apps();
    // The name comes back in lower case and is available although the full image path of an
    // elevated process is not.
    EXPECT_EQ(process_exe_name(fg, 30), "regedit.exe");
    EXPECT_TRUE(process_looks_elevated(fg, 30));
    EXPECT_EQ(process_exe_name(fg, 31), "gedit");
    EXPECT_FALSE(process_looks_elevated(fg, 31));
    // Process id 0 stands for no process here: it has no name and must not be mistaken for an
    // elevated one.
    EXPECT_EQ(process_exe_name(fg, 0), std::nullopt);
    EXPECT_FALSE(process_looks_elevated(fg, 0));
}

TEST(Commands, ClipboardSnapshotCarriesTheSourceApplication) {
    SelectionSim sim;
    sim.clipboard().put_text("copied");
    auto reply = sim.call("read_clipboard_snapshot", Json::object(), "main");
    // No window has been opened yet, so the source is an explicit null rather than a missing key.
    EXPECT_EQ(reply.value, (Json{{"text", "copied"}, {"sourceApp", nullptr}}));
    sim.open_app(40, "/usr/bin/gedit", "notes");
    reply = sim.call("read_clipboard_snapshot", Json::object(), "main");
    EXPECT_EQ(reply.value["sourceApp"], (Json{{"name", "gedit"}, {"id", "gedit"}, {"path", "/usr/bin/gedit"}}));
    // The image takes the place of the text, so the next snapshot has no text to read and fails,
    // while both image queries answer true.
    ASSERT_TRUE(sim.clipboard().write_image(platform::RgbaImage{1, 1, {0, 0, 0, 0}}).has_value());
    reply = sim.call("read_clipboard_snapshot", Json::object(), "main");
    EXPECT_FALSE(reply.ok);
    // Just the prefix is compared, which leaves the wording of the underlying clipboard failure
    // free to change.
    EXPECT_TRUE(reply.value.get<std::string>().starts_with("clipboard error: "));
    EXPECT_EQ(sim.call("has_clipboard_image", Json::object(), "main").value, true);
    EXPECT_EQ(sim.call("clipboard_has_image_format", Json::object(), "main").value, true);
    sim.clipboard().failures().inject("write_text", "busy", 1);
    EXPECT_EQ(sim.call("write_clipboard", Json{{"text", "x"}}, "main").value, "clipboard error: busy");
}

TEST(Commands, APickedProgramIsNamedAsDetectionNamesItWhenItRuns) {
    SelectionSim sim;
    // Each picked path leads to a program stored elsewhere: the desktop entry to
    // /usr/bin/mousepad, the second to /opt/Editor/editor. The answer must carry the program's
    // path, since that is what detection sees when it runs.
    sim.desktop().apps().add_program("/usr/share/applications/org.xfce.mousepad.desktop", "/usr/bin/mousepad");
    sim.desktop().apps().add_program("/usr/local/bin/editor", "/opt/Editor/editor");
    sim.open_app(60, "/usr/bin/mousepad", "notes - Mousepad");
    const auto running = detect_foreground_app(sim.handle());
    ASSERT_TRUE(running);
    const struct {
        const char* path;
        bool ok;
        Json answer;
    } cases[] = {
        {"/usr/share/applications/org.xfce.mousepad.desktop", true, app_info_json(*running)},
        {"/usr/local/bin/editor", true, Json{{"name", "editor"}, {"id", "editor"}, {"path", "/opt/Editor/editor"}}},
        {"/etc/passwd", false, "not a program: /etc/passwd"},
        {"", false, "empty path"},
    };
    for (const auto& c : cases) {
        const auto reply = sim.call("app_from_path", Json{{"path", c.path}}, "main");
        EXPECT_EQ(reply.ok, c.ok) << c.path;
        EXPECT_EQ(reply.value, c.answer) << c.path;
    }
    // The picked program's icon may be fetched next; a program never picked nor seen stays refused.
    sim.desktop().apps().add_file("/opt/Editor/editor", SimFileKind::Regular, platform::RgbaImage{1, 1, {9, 9, 9, 255}});
    sim.desktop().apps().add_file("/opt/Other/other", SimFileKind::Regular, platform::RgbaImage{1, 1, {9, 9, 9, 255}});
    // This relies on the loop above, where picking /usr/local/bin/editor made /opt/Editor/editor a
    // known path. Both files exist with an icon, so being known is the one difference between the
    // two requests.
    EXPECT_TRUE(sim.call("extract_app_icon", Json{{"path", "/opt/Editor/editor"}}, "main").ok);
    EXPECT_EQ(sim.call("extract_app_icon", Json{{"path", "/opt/Other/other"}}, "main").value, "unsafe icon path");
}

class Icons : public ::testing::Test {
protected:
    void SetUp() override {
        // The icon location is quoted and ends in an icon index; both must be stripped before the
        // path can match the file added below.
        sim_.desktop().apps().add_installed({"Editor", {}, "\"C:\\Apps\\editor.EXE\",0", {}});
        sim_.desktop().apps().add_installed({"Pipe", {}, "C:\\Apps\\pipe.exe", {}});
        sim_.desktop().apps().add_installed({"Huge", {}, "C:\\Apps\\huge.lnk", {}});
        sim_.desktop().apps().add_file("C:\\Apps\\editor.EXE", SimFileKind::Regular, platform::RgbaImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}});
        sim_.desktop().apps().add_file("C:\\Apps\\pipe.exe", SimFileKind::Fifo);
        // 257 pixels of four bytes each, 1028 zero bytes, so the buffer fits its dimensions and
        // the size itself is what gets refused.
        sim_.desktop().apps().add_file("C:\\Apps\\huge.lnk", SimFileKind::Regular, platform::RgbaImage{257, 1, std::vector<std::uint8_t>(257 * 4)});
        // This file exists and has an icon but belongs to no installed entry, which lets tests
        // tell "unknown" from "missing".
        sim_.desktop().apps().add_file("C:\\Secrets\\other.exe", SimFileKind::Regular, platform::RgbaImage{1, 1, {0, 0, 0, 0}});
    }
    framework::App::Answer icon(const std::string& path) { return sim_.call("extract_app_icon", Json{{"path", path}}, "main"); }
    SelectionSim sim_;
};

TEST_F(Icons, KnownApplicationIconsComeAsPngBase64) {
    // The surrounding spaces must be trimmed before the path is compared with the known ones.
    const auto answer = icon("  C:\\Apps\\editor.EXE ");
    ASSERT_TRUE(answer.ok) << answer.value;
    auto png = image::decode_base64(answer.value.get<std::string>());
    ASSERT_TRUE(png.has_value());
    auto decoded = image::decode_png_rgba(*png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 2u);
    // Decoding the PNG back to pixels checks content and channel order without depending on how
    // the encoder compresses.
    EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(Icons, RefusedPathsAreNeverOpened) {
    // Blank input, network and device prefixes (also with a mixed first slash), other extensions
    // and unlisted programs are all turned down on the path alone.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"   ", "empty path"},
        {"\\\\server\\share\\a.exe", "unsafe icon path"},
        {"/\\?\\C:\\a.exe", "unsafe icon path"},
        {"C:\\Apps\\icon.ico", "unsafe icon path"},
        {"C:\\Apps\\lib.dll", "unsafe icon path"},
        {"C:\\Apps\\noext", "unsafe icon path"},
        {"C:\\Secrets\\other.exe", "unsafe icon path"},  // a real file, but no application we listed
    };
    for (const auto& c : cases) EXPECT_EQ(icon(c.path).value, c.error) << c.path;
    // An error text alone would not show when the refusal came; the empty read log proves that no
    // file was touched first.
    EXPECT_TRUE(sim_.desktop().apps().icon_reads().empty());
}

TEST_F(Icons, NonRegularFilesAndOddSizesFail) {
    // Both paths are listed as installed, so they pass the path check and fail on what is found
    // there. A pipe has to be recognised before reading, because a read could block.
    EXPECT_EQ(icon("C:\\Apps\\pipe.exe").value, "no icon: not a regular file");
    EXPECT_EQ(icon("C:\\Apps\\huge.lnk").value, "unexpected icon size 257x1");
}

TEST_F(Icons, LinuxProgramsAndDesktopEntriesHaveIcons) {
    for (const char* path : {"/usr/bin/mousepad", "/usr/share/applications/org.xfce.mousepad.desktop"}) {
        sim_.desktop().apps().add_file(path, SimFileKind::Regular, platform::RgbaImage{1, 1, {9, 9, 9, 255}});
        // Having the path in front makes it known; neither path is among the installed entries.
        sim_.open_app(51, path, "notes - Mousepad");
        EXPECT_TRUE(icon(path).ok) << path;
    }
}

TEST_F(Icons, RunningApplicationsCountAsKnown) {
    sim_.open_app(50, "C:\\Secrets\\other.exe", "Other");
    // The same path is refused in RefusedPathsAreNeverOpened; here its window is in front, and no
    // list command was needed first.
    EXPECT_TRUE(icon("C:\\Secrets\\other.exe").ok);

    const auto running = sim_.call("list_running_apps", Json::object(), "main").value;
    ASSERT_EQ(running.size(), 1u);
    // Running applications keep ".exe" in their id, whereas installed ones drop it, as "editor"
    // shows below.
    EXPECT_EQ(running[0]["id"], "other.exe");
    const auto installed = sim_.call("list_installed_apps", Json::object(), "main").value;
    EXPECT_EQ(installed.size(), 3u);
    EXPECT_EQ(installed[0], (Json{{"name", "Editor"}, {"id", "editor"}, {"path", "C:\\Apps\\editor.EXE"}}));
}

}  // namespace
}  // namespace tavimore::apps
