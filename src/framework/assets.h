#pragma once
// The embedded front end: every file stored brotli-compressed in the binary, served by path with its content
// type, and pages with the content-security policy.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webview.h"

namespace tavimore::framework {

class AssetSet {
public:
    struct Entry {
        std::string path;  // begins with "/"
        std::span<const std::uint8_t> compressed;
    };

    AssetSet() = default;
    AssetSet(std::vector<Entry> entries, std::vector<std::string> script_hashes);

    // The decompressed bytes stored under exactly this path; none when absent or not decompressible.
    std::optional<std::string> get(std::string_view path) const;
    bool contains(std::string_view path) const { return index_.contains(path); }
    const std::vector<Entry>& entries() const { return entries_; }
    // The script hash sources ('sha256-...') for the policy of a page; pages add none of their own.
    const std::vector<std::string>& csp_hashes() const { return script_hashes_; }

private:
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
    std::vector<std::string> script_hashes_;
};

// Resolves a request path to a stored file: exact, then + ".html", then + "/index.html", then the page shell.
std::optional<std::string> resolve_asset_path(const AssetSet& assets, std::string_view request_path);
// Content type from the file's first bytes where they tell, else from its extension; ".svg" always by name.
std::string content_type_for(std::string_view path, std::string_view bytes);

class AssetPageSource final : public platform::PageSource {
public:
    AssetPageSource(const AssetSet& assets, std::string csp) : assets_(assets), csp_(std::move(csp)) {}
    platform::PageResponse serve(std::string_view path) const override;
    // The policy with the script hash sources appended to script-src.
    std::string policy() const;

private:
    const AssetSet& assets_;
    std::string csp_;
};

}  // namespace tavimore::framework
