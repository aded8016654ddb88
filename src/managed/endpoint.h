#pragma once
// Where the managed service lives: its base address and public client key. Both are deployment settings,
// compiled in and overridable by "deployment.json" in the configuration directory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace tavimore::managed {

struct ManagedEndpoint {
    std::string base_url;  // scheme and host (and port) only, no trailing slash
    std::string anon_key;  // value of the "apikey" header

    std::string url(std::string_view path) const { return base_url + std::string(path); }
};

inline constexpr std::string_view kNotConfigured = "Tavimore Managed AI isn't configured in this build.";

// Checks both settings: an https base of scheme and host only (plain http only for 127.0.0.1, which
// tests and local fakes use), and a key that a header can carry. A single trailing "/" is dropped.
Result<ManagedEndpoint> validate_endpoint(std::string base_url, std::string anon_key);

// Where deployment.json is looked for: $XDG_CONFIG_HOME/tavimore, else ~/.config/tavimore.
std::optional<std::filesystem::path> default_config_dir();

// The compiled-in settings, overridden key by key by <config_dir>/deployment.json:
// {"managed_base_url": "...", "managed_anon_key": "..."}. Without a folder only the build's settings count.
Result<ManagedEndpoint> load_managed_endpoint(const std::optional<std::filesystem::path>& config_dir);

}  // namespace tavimore::managed
