// Start-up as the program does it: windows from the table, the setup hook's steps and their failures, exit
// codes, and the hand-over of a second launch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "config/brand_icon.h"
#include "db/sqlite.h"
#include "support/sim_app.h"

namespace tavimore {
namespace {

using testing::SimApp;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(Startup, CreatesTheFiveWindowsWithOnlyMainVisible) {
    SimApp sim;
    ASSERT_TRUE(sim.running());
    ASSERT_TRUE(sim.call("get_platform").ok);  // served only once setup has finished
    auto& windows = sim.desktop().windows();
    EXPECT_THAT(windows.labels(), ::testing::UnorderedElementsAre("main", "inline_overlay", "capture_overlay",
                                                                  "image_palette", "voice"));
    // The other four windows exist from the start but stay hidden, so the list of visible ones has
    // a single entry.
    EXPECT_EQ(windows.visible_front_to_back(), std::vector<std::string>{"main"});
    EXPECT_EQ(sim.desktop().pages().views().size(), 5u);
    auto size = windows.outer_size("main");
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (platform::PhysicalSize{980, 760}));
    // Every window carries the brand mark as its icon.
    const auto mark = config::brand_icon_32();
    // Checked before the loop, because an empty mark would equal the icon of a window that never
    // got one.
    ASSERT_EQ(mark.width, 32u);
    for (const auto& label : windows.labels()) EXPECT_EQ(windows.icon(label), mark) << label;
}

TEST(Startup, CentresTheMainWindowAndBuildsTheTray) {
    SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    auto position = sim.desktop().windows().outer_position("main");
    ASSERT_TRUE(position);
    // The window of 980 by 760 on a screen of 1920 by 1080 leaves 940 and 320 over; half of each
    // gives the position 470, 160.
    EXPECT_EQ(*position, (platform::PhysicalPosition{(1920 - 980) / 2, (1080 - 760) / 2}));
    EXPECT_TRUE(sim.desktop().tray().exists());
    EXPECT_EQ(sim.desktop().tray().tooltip(), "Bexona Tavimore");
    // The same mark as the windows', drawn for the tray's size.
    EXPECT_EQ(sim.desktop().tray().icon(), config::brand_icon_256());
}

TEST(Startup, CreatesTheDataFolderAndDatabasePrivately) {
    SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    namespace fs = std::filesystem;
    auto dir_perms = fs::status(sim.data_dir()).permissions();
    // The mask drops the set-id and sticky bits, so only the rwx bits are compared: 0700 for the
    // folder, and 0600 for the database below.
    EXPECT_EQ(dir_perms & fs::perms::all, fs::perms::owner_all);
    auto db_perms = fs::status(sim.data_dir() / "tavimore.sqlite3").permissions();
    EXPECT_EQ(db_perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Startup, ADataFolderThatCannotBeCreatedEndsWith101BeforeTheTray) {
    testing::TempDir temp;
    // A regular file stands where the parent folder would be, so creating `data` beneath it must
    // fail. The temporary stream closes at the end of the statement, which puts the file on disk
    // before the app starts.
    std::ofstream(temp.path() / "file") << "x";
    ::testing::internal::CaptureStderr();
    SimApp sim({.data_dir = temp.path() / "file" / "data", .before_start = {}});
    // Standard error is collected only after the exit; read earlier, it could miss the failure
    // message.
    const int code = sim.wait_exit();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 101);
    EXPECT_THAT(err, HasSubstr("Failed to setup app: error encountered during setup hook: filesystem error: "));
    EXPECT_FALSE(sim.desktop().tray().exists());
}

TEST(Startup, ADatabasePathThatIsAFolderEndsWith101WithTheDatabaseError) {
    testing::TempDir temp;
    // Creates `data` as well, so the data folder itself is fine and the start gets as far as
    // opening the database. That is why the message carries `database error: ` and not `filesystem
    // error: `.
    std::filesystem::create_directories(temp.path() / "data" / "tavimore.sqlite3");
    ::testing::internal::CaptureStderr();
    SimApp sim({.data_dir = temp.path() / "data", .before_start = {}});
    const int code = sim.wait_exit();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 101);
    EXPECT_THAT(err, HasSubstr("Failed to setup app: error encountered during setup hook: database error: "));
    EXPECT_FALSE(sim.desktop().tray().exists());
}

TEST(Startup, AWindowThatCannotBeCreatedEndsWith101WithoutRunningSetup) {
    ::testing::internal::CaptureStderr();
    // The failure has to be armed through `before_start`, since the windows are created during
    // start-up and a test body would come too late.
    SimApp sim({.data_dir = {}, .before_start = [](platform::sim::SimDesktop& d) {
                    d.windows().failures().inject("create", "no web-view runtime", 1);
                }});
    const int code = sim.wait_exit();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 101);
    // The text lacks `error encountered during setup hook: `, which the tray and database failures
    // carry: the windows are created before the hook runs.
    EXPECT_THAT(err, HasSubstr("Failed to setup app: no web-view runtime"));
    // The database is opened by the setup hook, so its absence shows that the hook never ran.
    EXPECT_FALSE(std::filesystem::exists(sim.data_dir() / "tavimore.sqlite3"));
}

TEST(Startup, ATrayThatCannotBeBuiltEndsWith101) {
    ::testing::internal::CaptureStderr();
    // The tray is built inside the setup hook, so this failure gets the hook's prefix, unlike a
    // window that cannot be created.
    SimApp sim({.data_dir = {}, .before_start = [](platform::sim::SimDesktop& d) {
                    d.tray().failures().inject("create", "no tray host");
                }});
    EXPECT_EQ(sim.wait_exit(), 101);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("error encountered during setup hook: no tray host"));
}

TEST(Startup, ASecondStartReusesTheDatabase) {
    // Declared outside the inner block so that the folder outlives the first app and the second
    // finds its database there.
    testing::TempDir temp;
    {
        // The block ends this app before the next one starts. Were it still alive on the same data
        // folder, the second start would hand over to it and not run, as the next test shows.
        SimApp first({.data_dir = temp.path() / "data", .before_start = {}});
        ASSERT_TRUE(first.call("get_platform").ok);
    }
    SimApp second({.data_dir = temp.path() / "data", .before_start = {}});
    ASSERT_TRUE(second.running());
    EXPECT_TRUE(second.call("get_platform").ok);
}

TEST(Startup, ASecondLaunchHandsOverAndTheFirstShowsItsMainWindow) {
    testing::TempDir temp;
    SimApp first({.data_dir = temp.path() / "data", .before_start = {}});
    ASSERT_TRUE(first.call("get_platform").ok);
    // Hidden first, so that only the hand-over can account for the window being visible and
    // focused at the end.
    ASSERT_TRUE(first.desktop().windows().hide("main"));

    SimApp second({.data_dir = temp.path() / "data", .before_start = {}});
    EXPECT_FALSE(second.running());
    // A hand-over is a normal end, so the code is 0 and not the 101 of a failed start.
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_TRUE(second.desktop().windows().labels().empty()) << "the second process creates no window";
    EXPECT_FALSE(second.desktop().tray().exists());

    EXPECT_EQ(first.desktop().windows().visible_front_to_back(), std::vector<std::string>{"main"});
    EXPECT_EQ(first.desktop().windows().focused(), "main");
}

// After a clean end the database file alone holds the history: a copy of it without its log is a whole backup.
TEST(Startup, AQuitLeavesTheHistoryInTheDatabaseFileNotInItsLog) {
    testing::TempDir temp;
    const auto data = temp.path() / "data";
    {
        SimApp sim({.data_dir = data, .before_start = {}});
        ASSERT_TRUE(sim.call("save_history", {{"text", "kept at quit"}, {"sensitive", false}}).ok);
        sim.app().invoke("main", "quit_app", Json::object());
        ASSERT_EQ(sim.wait_exit(), 0);
        // Must come before the files are examined: the log is folded into the database as the app
        // is torn down, not at the moment the exit code arrives.
        sim.app_ended();
        const auto wal = data / "tavimore.sqlite3-wal";
        // Both outcomes are fine: the log may be removed or left behind at zero length. What
        // matters is that it holds no rows.
        EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
        std::filesystem::create_directories(temp.path() / "copy");
        // Only the main file is copied. A row still sitting in the log would be missing from this
        // copy, and the query below would find nothing.
        std::filesystem::copy_file(data / "tavimore.sqlite3", temp.path() / "copy" / "tavimore.sqlite3");
    }
    auto copy = db::Connection::open((temp.path() / "copy" / "tavimore.sqlite3").string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(copy);
    auto rows = copy->prepare("SELECT text FROM clipboard_history");
    ASSERT_TRUE(rows) << rows.error().text();
    ASSERT_EQ(rows->step().value(), db::Statement::Step::Row);
    EXPECT_EQ(rows->text(0).value(), "kept at quit");
}

TEST(Startup, QuitEndsWithZero) {
    SimApp sim;
    sim.app().invoke("main", "quit_app", Json::object());
    EXPECT_EQ(sim.wait_exit(), 0);
}

TEST(Startup, TheTraysQuitEndsWithZero) {
    SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    // Goes through the tray item's id, where the test above invokes the command from a window;
    // both ways must end with the same code.
    sim.desktop().tray().choose("quit");
    EXPECT_EQ(sim.wait_exit(), 0);
}

}  // namespace
}  // namespace tavimore
