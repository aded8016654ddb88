/*
 * Checks how shortcut text becomes a set of modifier bits and one key, and how that turns back
 * into text. Parsing ignores case and outer spaces and maps aliases to one name; writing uses a
 * fixed order, so equal shortcuts give equal text.
 */
#include <gtest/gtest.h>

#include "platform/shortcuts.h"

namespace tavimore::platform {
namespace {

TEST(Accelerator, ParsesModifiersAndOneKey) {
    const struct {
        const char* text;
        std::uint8_t modifiers;
        const char* key;
    } cases[] = {
        {"Alt+Shift+V", kModAlt | kModShift, "V"},
        {"alt+v", kModAlt, "V"},
        {"V+Alt", 0, ""},  // a modifier after the key is not a key
        {" Ctrl + F5 ", kModControl, "F5"},
        {"CommandOrControl+Shift+Space", kModControl | kModShift, "Space"},
        {"Super+ArrowUp", kModSuper, "Up"},
        {"F24", 0, "F24"},
        {"Alt+1", kModAlt, "1"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_accelerator(c.text);
        // An empty key marks text that must be refused, so there is nothing further to compare.
        if (std::string(c.key).empty()) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
        EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(parsed->key, c.key) << c.text;
    }
}

// Function keys run from F1 to F24, a repeated modifier is an error, and modifiers alone are no
// shortcut.
TEST(Accelerator, RefusesWhatIsNotAShortcut) {
    for (const char* text : {"", "  ", "Alt+", "Alt+Alt+V", "Alt+Banana", "F25", "F0", "Hyper+V", "Alt+Shift"})
        EXPECT_FALSE(parse_accelerator(text).has_value()) << text;
}

TEST(Accelerator, TextIsCanonical) {
    EXPECT_EQ(accelerator_text(parse_accelerator("shift+alt+v").value()), "Alt+Shift+V");
    EXPECT_EQ(accelerator_text(parse_accelerator("cmd+ctrl+a").value()), "Ctrl+Super+A");
}

}  // namespace
}  // namespace tavimore::platform
