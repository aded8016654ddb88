/*
 * Turns a request path into a page response. The path is first resolved to a stored key using the
 * index alone; the bytes under that key are then decompressed, and the content type is chosen from
 * key and bytes together. Nothing is cached, so each request decompresses its file again. A path
 * that resolves to nothing and an entry that fails to decompress end in the same 404.
 */
#include "framework/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tavimore::framework {

AssetSet::AssetSet(std::vector<Entry> entries, std::vector<std::string> script_hashes)
    : entries_(std::move(entries)), script_hashes_(std::move(script_hashes)) {
    // emplace keeps the first position when two entries share a path; the later one stays in
    // entries_ but is not found by path. Positions, unlike pointers, stay right when the set is
    // copied.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].path, i);
}

std::optional<std::string> AssetSet::get(std::string_view path) const {
    auto it = index_.find(path);
    if (it == index_.end()) return std::nullopt;
    auto data = entries_[it->second].compressed;

    auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::string out;
    std::array<std::uint8_t, 65536> chunk{};
    const std::uint8_t* next_in = data.data();
    std::size_t avail_in = data.size();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // Each pass offers the whole chunk and appends only the part that was filled: 100,000 bytes
    // take one pass of 65,536 and one of 34,464. All input is given up front, so a decoder asking
    // for more has met a truncated stream; that ends the loop and yields none below.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = chunk.data();
        std::size_t avail_out = chunk.size();
        result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - avail_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

namespace {

std::string percent_decode(std::string_view in) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // An escape needs two hex digits after the sign: "%41" becomes "A", while "%zz" or a final
        // "%4" is copied as it stands. Decoded text is not scanned again, so "%2541" gives "%41".
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hex(in[i + 1]);
            int lo = hex(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

}  // namespace

std::optional<std::string> resolve_asset_path(const AssetSet& assets, std::string_view request_path) {
    std::string_view trimmed = request_path;
    // Drops one slash at most, and before decoding, so a trailing "%2F" survives as a slash. For
    // "/" nothing is left, which selects the index page below.
    if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    std::string path = percent_decode(trimmed);
    if (path.empty()) path = "index.html";
    else if (path.front() == '/') path.erase(0, 1);

    // The last candidate does not depend on the request: an unknown path gets the page shell, and
    // none is returned only if "/index.html" is not stored either.
    const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                                   "/index.html"};
    for (const auto& candidate : candidates)
        if (assets.contains(candidate)) return candidate;
    return std::nullopt;
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
    if (path.ends_with(".svg")) return "image/svg+xml";
    auto starts_ci = [&](std::string_view prefix) {
        if (bytes.size() < prefix.size()) return false;
        // Only the file's bytes are lowered, so prefixes must be passed in lower case.
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(bytes[i])) != prefix[i]) return false;
        return true;
    };
    // Bytes 4 to 7 hold the RIFF chunk size, which varies, so the comparison skips them.
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") return "audio/x-wav";
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") return "image/png";
    if (starts_ci("<!doctype html") || starts_ci("<html")) return "text/html";

    static const std::array<std::pair<std::string_view, std::string_view>, 11> by_extension = {{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".wav", "audio/x-wav"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
    }};
    for (const auto& [ext, type] : by_extension)
        if (path.ends_with(ext)) return std::string(type);
    return "application/octet-stream";
}

std::string AssetPageSource::policy() const {
    std::string hashes;
    // The space before each hash separates it from 'self' or from the hash before it.
    for (const auto& h : assets_.csp_hashes()) hashes += " " + h;
    std::string out = csp_;
    const std::string directive = "script-src 'self'";
    auto pos = out.find(directive);
    // A policy without this exact directive text is returned unchanged, with no hashes.
    if (pos != std::string::npos) out.insert(pos + directive.size(), hashes);
    return out;
}

platform::PageResponse AssetPageSource::serve(std::string_view path) const {
    platform::PageResponse response;
    auto resolved = resolve_asset_path(assets_, path);
    std::optional<std::string> bytes = resolved ? assets_.get(*resolved) : std::nullopt;
    if (!bytes) {
        response.status = 404;
        response.content_type = "text/plain";
        response.body = "asset not found: " + std::string(path);
        return response;
    }
    // Uses the resolved path, so "/docs" answered from "/docs.html" is typed by the stored file's
    // extension.
    response.content_type = content_type_for(*resolved, *bytes);
    if (response.content_type == "text/html") response.headers.emplace_back("Content-Security-Policy", policy());
    // Moved last, because choosing the content type reads the same bytes.
    response.body = std::move(*bytes);
    return response;
}

}  // namespace tavimore::framework
