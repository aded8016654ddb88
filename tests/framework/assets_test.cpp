// Serving the embedded front end: path resolution with its fallbacks, content types, and the policy.
#include <brotli/encode.h>
#include <deque>
#include <gtest/gtest.h>

#include "framework/assets.h"

namespace tavimore::framework {
namespace {

// Packs `data` as one brotli stream, the form the set under test unpacks. `size` goes in as the
// buffer's capacity and comes back as the number of bytes written, so the cut to length has to
// follow the call.
std::string compress(std::string_view data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                          reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

class Assets : public ::testing::Test {
protected:
    Assets() {
        const std::pair<const char*, const char*> files[] = {
            {"/index.html", "<!DOCTYPE html><html><head></head><body></body></html>"},
            {"/assets/index-a.js", "console.log(1)"},
            {"/assets/index-b.css", "body{}"},
            {"/bexona-mark.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
            {"/sounds/complete.wav", "RIFF\x10\0\0\0WAVEfmt "},
            {"/docs/index.html", "<html><body>docs</body></html>"},
            {"/broken.js", "not brotli"},
        };
        std::vector<AssetSet::Entry> entries;
        for (const auto& [path, body] : files) {
            // This one body is stored as plain text, so its bytes are no brotli stream and the
            // last test can watch decompression fail.
            stored_.push_back(std::string(path) == "/broken.js" ? std::string(body) : compress(body));
            // The entry points at the bytes inside the stored string, so that string must neither
            // move nor change from here on.
            entries.push_back({path, {reinterpret_cast<const std::uint8_t*>(stored_.back().data()), stored_.back().size()}});
        }
        assets_ = AssetSet(std::move(entries), {"'sha256-AAA='", "'sha256-BBB='"});
    }
    // A deque, because push_back leaves earlier strings where they are. A growing vector would
    // move them, and a short string keeps its bytes inside the object, so earlier entries would
    // dangle. Declared before assets_, hence destroyed after it.
    std::deque<std::string> stored_;
    AssetSet assets_;
};

// "%2D" is decoded to '-' before the lookup, a directory name finds the index.html in it with or
// without the last slash, and what matches nothing, a climbing ".." path included, ends at the
// front page.
TEST_F(Assets, RequestPathsResolveWithFallbacks) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/index-a.js", "/assets/index-a.js"},
        {"/assets/index%2Da.js", "/assets/index-a.js"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/settings/ai", "/index.html"},
        {"/../../etc/passwd", "/index.html"},
    };
    for (const auto& [request, resolved] : cases) EXPECT_EQ(resolve_asset_path(assets_, request), resolved) << request;
}

// "/nothing-here" has no entry and falls back to /index.html, so it takes that page's type.
TEST_F(Assets, ContentTypesComeFromTheBytesOrTheName) {
    AssetPageSource pages(assets_, "default-src 'self'; script-src 'self'; style-src 'self'");
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"}, {"/assets/index-a.js", "text/javascript"}, {"/assets/index-b.css", "text/css"},
        {"/bexona-mark.svg", "image/svg+xml"}, {"/sounds/complete.wav", "audio/x-wav"}, {"/nothing-here", "text/html"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(pages.serve(path).content_type, type) << path;
}

TEST_F(Assets, PagesCarryThePolicyWithTheScriptHashes) {
    AssetPageSource pages(assets_, "default-src 'self'; script-src 'self'; style-src 'self'");
    auto page = pages.serve("/");
    ASSERT_EQ(page.headers.size(), 1u);
    EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
    // The hashes go at the end of script-src, in the order given to the set; the directives around
    // it stay as they were.
    EXPECT_EQ(page.headers[0].second, "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self'");
    EXPECT_TRUE(pages.serve("/assets/index-a.js").headers.empty());
}

TEST_F(Assets, AStreamThatDoesNotDecompressIsNotServed) {
    // The path is in the set but its bytes do not unpack, so the answer is a 404 naming it, not
    // the front page that an unknown path gets.
    EXPECT_FALSE(assets_.get("/broken.js"));
    AssetPageSource pages(assets_, "");
    auto response = pages.serve("/broken.js");
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "asset not found: /broken.js");
}

}  // namespace
}  // namespace tavimore::framework
