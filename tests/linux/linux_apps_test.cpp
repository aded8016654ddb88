// Installed applications from XDG desktop entries and icons from the icon theme, over a folder of fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "image/png.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_app_catalog.h"
#include "support/temp_dir.h"

namespace tavimore::platform::linux_desktop {
namespace {

TEST(DesktopEntry, Parsing) {
    struct Case {
        const char* text;
        std::optional<DesktopEntry> entry;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\nIcon=editor\nExec=gedit %U\n",
         DesktopEntry{"Text Editor", "editor", "gedit %U", "", false}},
        {"# comment\n[Desktop Entry]\nType=Application\nName = Spaced \nNoDisplay=true\n", DesktopEntry{"Spaced", "", "", "", true}},
        {"[Desktop Entry]\nType=Link\nName=A link\n", DesktopEntry{"A link", "", "", "", true}},
        {"[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", DesktopEntry{"Gone", "", "", "", true}},
        {"[Desktop Action new]\nName=New window\n[Desktop Entry]\nType=Application\nName=Real\n", DesktopEntry{"Real", "", "", "", false}},
        {"[Desktop Entry]\nType=Application\n", std::nullopt},
        {"Name=No group\n", std::nullopt},
    };
    for (const auto& c : cases) {
        auto entry = parse_desktop_entry(c.text);
        ASSERT_EQ(entry.has_value(), c.entry.has_value()) << c.text;
        if (!entry) continue;
        EXPECT_EQ(entry->name, c.entry->name) << c.text;
        EXPECT_EQ(entry->icon, c.entry->icon) << c.text;
        EXPECT_EQ(entry->exec, c.entry->exec) << c.text;
        EXPECT_EQ(entry->hidden, c.entry->hidden) << c.text;
    }
}

TEST(DesktopEntry, ProgramOfAnEntry) {
    struct Case {
        const char* exec;
        const char* try_exec;
        const char* program;
    } cases[] = {
        {"gedit %U", "", "gedit"},
        {"/usr/bin/mousepad %F", "", "mousepad"},
        {"env GDK_BACKEND=x11 /opt/app/bin/app --flag", "", "app"},
        {"\"/opt/with space/tool\" %f", "", "tool"},
        {"env A=1", "", ""},
        {"anything", "/usr/bin/real", "real"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        DesktopEntry entry;
        entry.exec = c.exec;
        entry.try_exec = c.try_exec;
        EXPECT_EQ(entry_program(entry), c.program) << c.exec;
    }
}

class XdgCatalog : public ::testing::Test {
protected:
    void write(const std::filesystem::path& relative, std::string_view text) {
        const auto path = dir_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void write_png(const std::filesystem::path& relative, const RgbaImage& image) {
        auto png = image::encode_rgba_png(image.width, image.height, image.rgba);
        ASSERT_TRUE(png);
        write(relative, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
    std::filesystem::path user() const { return dir_.path() / "user"; }
    std::filesystem::path system() const { return dir_.path() / "system"; }

    testing::TempDir dir_;
};

TEST_F(XdgCatalog, EntriesInFolderOrderWithShadowedIdsLeftOut) {
    write("user/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=My Editor\nIcon=editor\n");
    write("system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=System Editor\n");
    write("system/applications/hidden.desktop", "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    write("system/applications/vendor/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\n");
    write("system/applications/readme.txt", "not an entry");
    XdgAppCatalog catalog({user(), system()});
    const auto entries = catalog.installed_entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].display_name, "My Editor");
    EXPECT_EQ(entries[0].display_icon, (user() / "applications/editor.desktop").string());
    EXPECT_EQ(entries[0].system_component, 0u);
    EXPECT_EQ(entries[1].display_name, "Helper");
    EXPECT_EQ(entries[1].system_component, 1u);
    EXPECT_EQ(entries[2].display_name, "Tool");
}

TEST_F(XdgCatalog, IconsOfEntriesAndProgramsFromTheTheme) {
    const RgbaImage icon{2, 2, std::vector<std::uint8_t>(16, 200)};
    write_png("system/icons/hicolor/48x48/apps/editor.png", icon);
    write_png("system/icons/hicolor/16x16/apps/editor.png", RgbaImage{1, 1, {1, 2, 3, 4}});
    write("system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\nExec=/usr/bin/editor %F\n");
    write("system/applications/blank.desktop", "[Desktop Entry]\nType=Application\nName=Blank\nIcon=missing\n");
    write("bin/editor", "#!/bin/sh\n");
    write("bin/other", "#!/bin/sh\n");
    XdgAppCatalog catalog({user(), system()});

    EXPECT_EQ(catalog.file_icon((system() / "applications/editor.desktop").string()), icon);
    EXPECT_EQ(catalog.file_icon((dir_.path() / "bin/editor").string()), icon);  // the entry that starts it
    EXPECT_FALSE(catalog.file_icon((dir_.path() / "bin/other").string()));
    EXPECT_FALSE(catalog.file_icon((system() / "applications/blank.desktop").string()));
    EXPECT_EQ(catalog.file_icon((dir_.path() / "nothing").string()).error(), "no such file");
}

TEST_F(XdgCatalog, OnlyRegularFilesAreOpened) {
    const auto fifo = dir_.path() / "fifo.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    XdgAppCatalog catalog({user(), system()});
    EXPECT_EQ(catalog.file_icon(fifo.string()).error(), "not a regular file");  // and it did not block
    EXPECT_EQ(catalog.file_icon(dir_.path().string()).error(), "not a regular file");
    EXPECT_EQ(catalog.file_icon("/dev/null").error(), "not a regular file");
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
