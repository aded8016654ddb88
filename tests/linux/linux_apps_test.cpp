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

// Keys count only inside the [Desktop Entry] group, so a name from an action group before it is
// ignored, and so is the translated Name[de]. Spaces around key and value are dropped. A Type
// other than Application, Hidden=true and NoDisplay=true all end up as the one hidden flag, while
// an entry without a name is no entry at all.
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
        // Both sides are empty here, as the check above proved, so there are no fields to read.
        if (!entry) continue;
        EXPECT_EQ(entry->name, c.entry->name) << c.text;
        EXPECT_EQ(entry->icon, c.entry->icon) << c.text;
        EXPECT_EQ(entry->exec, c.entry->exec) << c.text;
        EXPECT_EQ(entry->hidden, c.entry->hidden) << c.text;
    }
}

// The command is the first word of Exec once a leading env and its assignments are skipped: "env
// GDK_BACKEND=x11 /opt/app/bin/app --flag" gives /opt/app/bin/app. Quotes keep a path with spaces
// together, and a TryExec value takes precedence over Exec. The program is the last path component
// of the command, so both are empty when nothing follows env.
TEST(DesktopEntry, ProgramOfAnEntry) {
    struct Case {
        const char* exec;
        const char* try_exec;
        const char* command;
        const char* program;
    } cases[] = {
        {"gedit %U", "", "gedit", "gedit"},
        {"/usr/bin/mousepad %F", "", "/usr/bin/mousepad", "mousepad"},
        {"env GDK_BACKEND=x11 /opt/app/bin/app --flag", "", "/opt/app/bin/app", "app"},
        {"\"/opt/with space/tool\" %f", "", "/opt/with space/tool", "tool"},
        {"env A=1", "", "", ""},
        {"anything", "/usr/bin/real", "/usr/bin/real", "real"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        DesktopEntry entry;
        entry.exec = c.exec;
        entry.try_exec = c.try_exec;
        EXPECT_EQ(entry_command(entry), c.command) << c.exec;
        EXPECT_EQ(entry_program(entry), c.program) << c.exec;
    }
}

// Lays out two data folders, user and system, below a temporary directory; the tests pass them to
// the catalog in that order. Files outside the two, such as those under bin, stand for programs on
// disk.
class XdgCatalog : public ::testing::Test {
protected:
    void write(const std::filesystem::path& relative, std::string_view text) {
        const auto path = dir_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and complete before the catalog reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    void write_png(const std::filesystem::path& relative, const RgbaImage& image) {
        auto png = image::encode_rgba_png(image.width, image.height, image.rgba);
        // A failed assertion returns from this helper only; the calling test carries on without
        // the file.
        ASSERT_TRUE(png);
        // The length is passed explicitly because PNG data contains zero bytes, which would end a
        // C string early.
        write(relative, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
    std::filesystem::path user() const { return dir_.path() / "user"; }
    std::filesystem::path system() const { return dir_.path() / "system"; }

    testing::TempDir dir_;
};

// An entry is identified by its path below applications, so the user's editor.desktop hides the
// system one. Of the five files three remain: the shadowed editor and the text file drop out,
// while the NoDisplay entry is still listed, marked as a system component.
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
    // The icon field holds the path of the desktop entry itself, a kind of path that file_icon
    // accepts in the next test.
    EXPECT_EQ(entries[0].display_icon, (user() / "applications/editor.desktop").string());
    EXPECT_EQ(entries[0].system_component, 0u);
    EXPECT_EQ(entries[1].display_name, "Helper");
    EXPECT_EQ(entries[1].system_component, 1u);
    EXPECT_EQ(entries[2].display_name, "Tool");
}

TEST_F(XdgCatalog, IconsOfEntriesAndProgramsFromTheTheme) {
    const RgbaImage icon{2, 2, std::vector<std::uint8_t>(16, 200)};
    write_png("system/icons/hicolor/48x48/apps/editor.png", icon);
    // A different picture at a smaller size, so the comparisons below also show that the 48x48
    // icon is the one chosen.
    write_png("system/icons/hicolor/16x16/apps/editor.png", RgbaImage{1, 1, {1, 2, 3, 4}});
    write("system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\nExec=/usr/bin/editor %F\n");
    write("system/applications/blank.desktop", "[Desktop Entry]\nType=Application\nName=Blank\nIcon=missing\n");
    // This file lies in the temporary folder while the entry starts /usr/bin/editor, so the two
    // can be matched by program name but not by full path.
    write("bin/editor", "#!/bin/sh\n");
    write("bin/other", "#!/bin/sh\n");
    XdgAppCatalog catalog({user(), system()});

    EXPECT_EQ(catalog.file_icon((system() / "applications/editor.desktop").string()), icon);
    EXPECT_EQ(catalog.file_icon((dir_.path() / "bin/editor").string()), icon);  // the entry that starts it
    // No entry starts this program, and the blank entry on the next line names an icon the theme
    // does not have; both answer with an error, not a substitute picture.
    EXPECT_FALSE(catalog.file_icon((dir_.path() / "bin/other").string()));
    EXPECT_FALSE(catalog.file_icon((system() / "applications/blank.desktop").string()));
    EXPECT_EQ(catalog.file_icon((dir_.path() / "nothing").string()).error(), "no such file");
}

TEST_F(XdgCatalog, OnlyRegularFilesAreOpened) {
    // Opening a pipe for reading normally waits until someone writes to it, so the file type has
    // to be checked without such an open. The .desktop ending makes it look like an entry.
    const auto fifo = dir_.path() / "fifo.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    XdgAppCatalog catalog({user(), system()});
    EXPECT_EQ(catalog.file_icon(fifo.string()).error(), "not a regular file");  // and it did not block
    EXPECT_EQ(catalog.file_icon(dir_.path().string()).error(), "not a regular file");
    EXPECT_EQ(catalog.file_icon("/dev/null").error(), "not a regular file");
}

TEST_F(XdgCatalog, APickedFileStandsForTheRealProgram) {
    write("bin/tool", "#!/bin/sh\n");
    write("bin/notes.txt", "not a program");
    const auto bin = dir_.path() / "bin";
    // The execute bit is what separates tool from notes.txt, which is written the same way but
    // never gets it and is refused as not a program.
    std::filesystem::permissions(bin / "tool", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    std::filesystem::create_symlink(bin / "tool", bin / "link-to-tool");
    // The temporary directory may itself lie behind a symbolic link, so the expected path is
    // resolved in full as well.
    const auto tool = std::filesystem::canonical(bin / "tool").string();
    // Takes two detours, through env with an assignment and then through the link, and still has
    // to end at the real file.
    write("system/applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=env A=1 " +
                                                  (bin / "link-to-tool").string() + " %F\n");
    // A command without a slash is looked up on PATH, and the error names the command that was not
    // found.
    write("system/applications/ghost.desktop", "[Desktop Entry]\nType=Application\nName=Ghost\nExec=no-such-program-here\n");
    write("system/applications/nameless.desktop", "[Desktop Entry]\nType=Application\nName=Empty\nExec=env A=1\n");
    write("system/applications/huge.desktop", "[Desktop Entry]\nType=Application\nName=Huge\nExec=" + (bin / "tool").string() + "\n");
    // The entry names a real program and would resolve if it were small. At 64 MiB (64 * 1,048,576
    // = 67,108,864 bytes) its size is what gets it refused.
    std::filesystem::resize_file(system() / "applications/huge.desktop", 64u << 20);  // sparse: nothing written
    // A link that points to itself can never be resolved. One is placed among the programs and one
    // among the entries, because the two report the loop with different messages.
    std::filesystem::create_symlink(bin / "loop", bin / "loop");
    std::filesystem::create_symlink(system() / "applications/loop.desktop", system() / "applications/loop.desktop");
    XdgAppCatalog catalog({user(), system()});
    const struct {
        std::filesystem::path picked;
        std::string answer;  // the program's path, or the error
        bool ok;
    } cases[] = {
        {bin / "tool", tool, true},
        {bin / "link-to-tool", tool, true},  // as the running process's image path reads
        {system() / "applications/tool.desktop", tool, true},
        {bin / "notes.txt", "not a program: " + (bin / "notes.txt").string(), false},
        {bin / "missing", "no such program: " + (bin / "missing").string(), false},
        {system() / "applications/ghost.desktop", "no program no-such-program-here on PATH", false},
        {system() / "applications/nameless.desktop", "the desktop entry names no program", false},
        {bin, "not a program: " + bin.string(), false},
        {system() / "applications/huge.desktop", "file too large", false},
        {bin / "loop", "symbolic link loop: " + (bin / "loop").string(), false},
        {system() / "applications/loop.desktop", "symbolic link loop", false},
    };
    for (const auto& c : cases) {
        auto program = catalog.program_of(c.picked.string());
        ASSERT_EQ(program.has_value(), c.ok) << c.picked;
        // The assertion above has settled which side exists, so reading the path or the error here
        // is valid for either outcome.
        EXPECT_EQ(c.ok ? *program : program.error(), c.answer) << c.picked;
    }
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
