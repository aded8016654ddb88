/*
 * Checks how raw installed entries and open windows become the two application lists. Both go
 * through the same stages, leaving out what a user should not see, merging repeats and giving each
 * survivor a name, id and path, so each input is built so that one particular rule decides its
 * fate.
 */
#include <gtest/gtest.h>

#include "apps/lists.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::apps {
namespace {

using platform::InstalledEntry;

// The arguments are ordered by how often the tests set them, unlike the fields of InstalledEntry,
// where the system flag comes second.
InstalledEntry entry(std::optional<std::string> name, std::optional<std::string> icon, std::optional<std::string> location = {},
                     std::optional<std::uint32_t> system = {}) {
    return InstalledEntry{std::move(name), system, std::move(icon), std::move(location)};
}

TEST(InstalledApps, FilteredCleanedDeduplicatedAndOrdered) {
    const std::vector<InstalledEntry> entries = {
        entry("Zed Editor", "\"C:\\Zed\\zed.exe\",0"),
        entry("Notes", std::nullopt, "C:\\Notes"),
        entry("No Path", std::nullopt),
        entry("Hidden", "C:\\h.exe", {}, 1),
        entry("  ", "C:\\blank.exe"),
        entry("Empty Icon", ""),
        entry("KB5034441", "C:\\kb.exe"),
        entry("Bexona Tavimore", "C:\\Tavimore\\tavimore.exe"),
        entry("Zed Editor", "C:\\Users\\u\\Zed\\zed.exe"),  // the user key repeats the machine key's entry
        entry(std::nullopt, "C:\\nameless.exe"),
    };
    const auto apps = installed_apps(entries);
    // Of ten entries two remain. The others lack a usable name or path, are marked as system
    // components, are an update or ourselves, or repeat "Zed Editor", whose first entry wins.
    ASSERT_EQ(apps.size(), 2u);
    // Without an icon the install location serves as the path, and the id comes from the name.
    EXPECT_EQ(apps[0], (AppInfo{"Notes", "notes", "C:\\Notes"}));
    // With an icon path the id is the file stem, "zed", not the display name.
    EXPECT_EQ(apps[1], (AppInfo{"Zed Editor", "zed", "C:\\Zed\\zed.exe"}));
}

TEST(RunningApps, OnePerExecutableNamedByItsFrontWindow) {
    platform::sim::SimDesktop desktop({});
    auto& fg = desktop.foreground();
    fg.add_process(10, "C:\\Apps\\Editor.exe");
    fg.add_process(11, "C:\\Apps\\Mail.exe");
    fg.add_process(12, "C:\\Admin\\tool.exe", true);
    fg.add_process(fg.own_process_id(), "C:\\Tavimore\\tavimore.exe");
    const auto back = fg.add_window(10, "second.txt");
    const auto front = fg.add_window(10, "first.txt");
    fg.add_window(11, "   ");
    fg.add_window(12, "Admin");
    fg.add_window(fg.own_process_id(), "Bexona Tavimore");
    const auto hidden = fg.add_window(11, "hidden");
    fg.set_visible(hidden, false);
    // Raising the second window last puts "first.txt" on top, so the name must follow the stacking
    // order.
    fg.bring_to_front(back);
    fg.bring_to_front(front);
    const auto apps = list_running_apps(fg);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (AppInfo{"first.txt", "editor.exe", "C:\\Apps\\Editor.exe"}));
    // The visible window has a blank title and the titled one is hidden, so the name falls back to
    // the file name. The elevated process and our own are left out.
    EXPECT_EQ(apps[1], (AppInfo{"Mail.exe", "mail.exe", "C:\\Apps\\Mail.exe"}));
}

}  // namespace
}  // namespace tavimore::apps
