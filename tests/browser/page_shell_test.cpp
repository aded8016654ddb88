/*
 * Checks the text helpers behind serving the application's windows as browser pages: choosing a
 * window from a URL, adapting the page and its security policy, and framing events and query
 * values. Each helper turns strings into a result with no server running, so the cases are plain
 * pairs of input and expected output.
 */
#include <gtest/gtest.h>

#include "platform/browser/page_shell.h"

namespace tavimore::platform::browser {
namespace {

// All three windows share index.html and differ only in the query, so the path alone cannot tell
// them apart.
std::vector<WindowSpec> table() {
    auto spec = [](const char* label, const char* url) {
        WindowSpec s;
        s.label = label;
        s.url = url;
        return s;
    };
    return {spec("main", "index.html"), spec("inline_overlay", "index.html?window=overlay"),
            spec("image_palette", "index.html?window=image-palette")};
}

TEST(WindowLabelFor, MatchesThePathAndTheWindowQueryOfTheTable) {
    // An unknown window value gives no label instead of falling back to main, and "/" is not taken
    // as index.html.
    const struct {
        const char* path;
        const char* window;
        std::optional<std::string> label;
    } cases[] = {
        {"/index.html", "", "main"},
        {"/index.html", "overlay", "inline_overlay"},
        {"/index.html", "image-palette", "image_palette"},
        {"/index.html", "foo", std::nullopt},
        {"/", "", std::nullopt},
        {"/other.html", "", std::nullopt},
        {"/index.html/", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(window_label_for(table(), c.path, c.window), c.label) << c.path << "?" << c.window;
}

TEST(InjectHeadScript, PutsTheScriptFirstInTheHead) {
    const std::string tag = "<script src=\"/b.js\"></script>";
    // The script must run before anything else in the head. "<header>" must not pass for "<head>",
    // and a page without a head gets the tag after its doctype, or at the very start if that is
    // missing too.
    const struct {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<!doctype html><html><head><title>x</title></head></html>",
         "<!doctype html><html><head>" + tag + "<title>x</title></head></html>"},
        {"<HTML><HEAD lang=\"en\">\n<meta></HEAD>", "<HTML><HEAD lang=\"en\">" + tag + "\n<meta></HEAD>"},
        {"<html><header></header><head></head>", "<html><header></header><head>" + tag + "</head>"},
        {"<!DOCTYPE html><body></body>", "<!DOCTYPE html>" + tag + "<body></body>"},
        {"<body></body>", tag + "<body></body>"},
    };
    for (const auto& c : cases) EXPECT_EQ(inject_head_script(c.html, "/b.js"), c.expected) << c.html;
}

TEST(FrameAncestorsSelf, ChangesOnlyTheFramingDirective) {
    EXPECT_EQ(frame_ancestors_self("default-src 'self'; frame-ancestors 'none'"), "default-src 'self'; frame-ancestors 'self'");
    EXPECT_EQ(frame_ancestors_self("frame-ancestors 'none'; object-src 'none'"), "frame-ancestors 'self'; object-src 'none'");
    // A policy without the directive comes back unchanged; none is added.
    EXPECT_EQ(frame_ancestors_self("default-src 'self'"), "default-src 'self'");
}

TEST(SseFrame, SplitsDataIntoLines) {
    EXPECT_EQ(sse_frame("deliver", R"({"a":1})"), "event: deliver\ndata: {\"a\":1}\n\n");
    // Both "\n" and "\r\n" end a line, so this text becomes three data lines. A raw line break
    // inside the data would otherwise cut the field short.
    EXPECT_EQ(sse_frame("windows", "[\n1,\r\n2]"), "event: windows\ndata: [\ndata: 1,\ndata: 2]\n\n");
    // Empty text still gets one data line, since a browser does not dispatch an event that has
    // none.
    EXPECT_EQ(sse_frame("x", ""), "event: x\ndata: \n\n");
}

TEST(PercentEncode, KeepsUnreservedCharactersOnly) {
    EXPECT_EQ(percent_encode("image_palette"), "image_palette");
    EXPECT_EQ(percent_encode("a b&c=\"d\"<"), "a%20b%26c%3D%22d%22%3C");
}

}  // namespace
}  // namespace tavimore::platform::browser
