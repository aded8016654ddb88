// A start on damaged data: what the person is told, and that keeping a damaged database (or a folder in its
// place) aside loses nothing (the damaged files, the folder's contents and the screenshots kept byte for byte,
// settings and keys untouched) and lets the next start begin a new history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "db/data_folder_check.h"
#include "db/database.h"
#include "db/sqlite.h"
#include "main/startup_failure.h"
#include "support/sim_app.h"

namespace tavimore {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Kind = db::DataFolderProblem::Kind;

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string garbage(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(((seed = seed * 1103515245u + 12345u) >> 16) & 0xffu);
    return out;
}

// A real history with rows, then its schema page overwritten after the file header.
void write_broken_database(const fs::path& dir) {
    {
        testing::SimApp sim({.data_dir = dir, .before_start = {}});
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(sim.call("save_history", {{"text", std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i)},
                                                  {"sensitive", false}})
                            .ok);
        sim.app().invoke("main", "quit_app", Json::object());
        ASSERT_EQ(sim.wait_exit(), 0);
        sim.app_ended();  // folds the log into the file
    }
    std::fstream file(dir / "tavimore.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(100);  // the schema page, after the file header
    const std::string junk = garbage(2000, 7);
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Every file under the folder, by relative path and bytes.
std::map<std::string, std::string> files_under(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) out[fs::relative(entry.path(), dir).string()] = bytes_of(entry.path());
    return out;
}

// Every file in the folder but the database, its companions and a folder in its place, by relative path and
// bytes; the screenshots under the name of the folder they are in (images, or the kept one).
std::map<std::string, std::string> others(const fs::path& dir) {
    auto out = files_under(dir);
    std::erase_if(out, [](const auto& file) {
        const std::string top = fs::path(file.first).begin()->string();
        return top.starts_with("tavimore") && !top.ends_with("-images");
    });
    return out;
}

std::map<std::string, std::string> renamed(std::map<std::string, std::string> files, const std::string& from,
                                           const std::string& to) {
    std::map<std::string, std::string> out;
    for (auto& [path, bytes] : files)
        out[path.starts_with(from + "/") ? to + path.substr(from.size()) : path] = std::move(bytes);
    return out;
}

struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    Kind kind;
    const char* headline;
    const char* reason;  // part of the details
};

TEST(StartupFailure, DamagedDataIsNamedAndKeptAsideWithNothingLost) {
    const Case cases[] = {
        {"random bytes without a log",
         [](const fs::path& dir) { write(dir / "tavimore.sqlite3", garbage(64 * 1024, 1)); }, Kind::Damaged,
         "The history database is damaged.", "Reason: file is not a database"},
        {"random bytes with a log and an index",
         [](const fs::path& dir) {
             write(dir / "tavimore.sqlite3", garbage(8192, 2));
             write(dir / "tavimore.sqlite3-wal", garbage(4000, 3));
             write(dir / "tavimore.sqlite3-shm", garbage(32768, 4));
         },
         Kind::Damaged, "The history database is damaged.", "Reason: file is not a database"},
        {"a database with an overwritten page", write_broken_database, Kind::Damaged,
         "The history database is damaged.", "Reason: "},
        {"a folder where the database should be",
         [](const fs::path& dir) {
             write(dir / "tavimore.sqlite3" / "notes.txt", "a person's own notes");
             write(dir / "tavimore.sqlite3" / "deeper" / "more.txt", "more");
         },
         Kind::Folder, "A folder is where the history database should be.",
         "Reason: a folder is where the database file should be"},
        {"an empty folder where the database should be",
         [](const fs::path& dir) { fs::create_directories(dir / "tavimore.sqlite3"); }, Kind::Folder,
         "A folder is where the history database should be.", "Reason: a folder is where the database file should be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir temp;
        const fs::path dir = temp.path() / "data";
        c.make(dir);
        // What else a person keeps in the folder.
        write(dir / "images" / "3.png", garbage(500, 9));
        write(dir / "settings.json", R"({"provider":"openai"})");
        write(dir / "keys" / "openai", "sk-kept");
        const auto before = others(dir);
        std::map<std::string, std::string> damaged;
        for (const char* suffix : {"", "-wal", "-shm"})
            if (fs::is_regular_file(dir / (std::string("tavimore.sqlite3") + suffix)))
                damaged[suffix] = bytes_of(dir / (std::string("tavimore.sqlite3") + suffix));
        const bool folder = c.kind == Kind::Folder;
        const auto in_folder = folder ? files_under(dir / "tavimore.sqlite3") : std::map<std::string, std::string>{};

        ::testing::internal::CaptureStderr();
        testing::SimApp failed({.data_dir = dir, .before_start = {}});
        EXPECT_EQ(failed.wait_exit(), 101);
        const std::string err = ::testing::internal::GetCapturedStderr();
        failed.app_ended();
        EXPECT_THAT(err, HasSubstr("Failed to setup app: "));

        const auto problem = db::check_data_folder(dir);
        EXPECT_EQ(problem.kind, c.kind);
        const auto message = app::describe_startup_failure(err.substr(err.find("error encountered")), problem);
        EXPECT_EQ(message.title, "Bexona Tavimore could not start");
        EXPECT_EQ(message.headline, c.headline);
        EXPECT_THAT(message.details, HasSubstr(c.reason));
        ASSERT_TRUE(message.new_history);
        // Where no window shows it (the browser host), the same said on standard error, with the way out by hand.
        const std::string text = app::startup_failure_text(message);
        EXPECT_THAT(text, HasSubstr(std::string(c.headline) + "\n"));
        EXPECT_THAT(text, HasSubstr(folder ? "To start with a new history, move that folder"
                                           : "To start with a new history, move the damaged file"));
        EXPECT_THAT(message.details, HasSubstr((folder ? "Folder: " : "File: ") + (dir / "tavimore.sqlite3").string()));

        const auto when = std::chrono::system_clock::now();
        auto kept = db::keep_damaged_database_aside(dir, when);
        ASSERT_TRUE(kept) << kept.error().text();
        EXPECT_TRUE(std::regex_match(kept->filename().string(),
                                     std::regex(R"(tavimore-damaged-\d{8}-\d{6}\.sqlite3)")));
        for (const auto& [suffix, bytes] : damaged) {
            EXPECT_EQ(bytes_of(kept->string() + suffix), bytes) << "kept byte for byte: " << suffix;
            EXPECT_FALSE(fs::exists(dir / ("tavimore.sqlite3" + suffix)));
        }
        if (folder) {
            EXPECT_TRUE(fs::is_directory(*kept));
            EXPECT_EQ(files_under(*kept), in_folder) << "the folder kept whole, its files byte for byte";
            EXPECT_FALSE(fs::exists(dir / "tavimore.sqlite3"));
        }
        // A second repair in the same second keeps the first one's files and takes a name of its own.
        write(dir / "tavimore.sqlite3", "again");
        auto second = db::keep_damaged_database_aside(dir, when);
        ASSERT_TRUE(second);
        EXPECT_NE(*second, *kept);
        EXPECT_EQ(bytes_of(*second), "again");
        if (!folder) {
            EXPECT_EQ(bytes_of(*kept), damaged[""]);
        }

        testing::SimApp fresh({.data_dir = dir, .before_start = {}});
        ASSERT_TRUE(fresh.running());
        auto listed = fresh.call("list_history", {{"limit", 10}});
        ASSERT_TRUE(listed.ok) << listed.value;
        EXPECT_TRUE(listed.value.empty()) << "a new history";
        const std::string stem = kept->stem().string();
        EXPECT_EQ(others(dir), renamed(before, "images", stem + "-images"))
            << "the screenshots kept aside with their rows byte for byte, nothing else touched";
    }
}

// The folder itself cannot be written. Root writes anywhere, so this runs only for an ordinary user; the
// desktop test covers it with a read-only mount.
TEST(StartupFailure, AReadOnlyFolderSaysSoAndWhere) {
    if (::geteuid() == 0) GTEST_SKIP() << "root can write to a read-only folder";
    testing::TempDir temp;
    const fs::path parent = temp.path() / "locked";
    fs::create_directories(parent);
    fs::permissions(parent, fs::perms::owner_read | fs::perms::owner_exec);
    const auto problem = db::check_data_folder(parent / "data");
    fs::permissions(parent, fs::perms::owner_all);
    EXPECT_EQ(problem.kind, Kind::ReadOnly);
    EXPECT_EQ(problem.where, parent);
    const auto message = app::describe_startup_failure("filesystem error: Permission denied", problem);
    EXPECT_EQ(message.headline, "The data folder cannot be written to.");
    EXPECT_THAT(message.details, HasSubstr(parent.string() + ", which is read-only (Permission denied)"));
    EXPECT_FALSE(message.new_history);
}

// Nothing a person can mend in the folder: the start-up's own words, and no repair offered.
TEST(StartupFailure, AnyOtherFailureIsToldInItsOwnWords) {
    const auto message = app::describe_startup_failure("error encountered during setup hook: tray unavailable", {});
    EXPECT_EQ(message.headline, "Bexona Tavimore could not start.");
    EXPECT_EQ(message.details, "Reason: error encountered during setup hook: tray unavailable");
    EXPECT_FALSE(message.new_history);
}

}  // namespace
}  // namespace tavimore
