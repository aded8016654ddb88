/*
 * Finds the base address and key of the managed service and refuses values that could not be used
 * as they are. load_managed_endpoint starts from the compiled-in settings, lets deployment.json
 * replace either one, and passes the outcome to validate_endpoint, so both sources meet the same
 * checks. A missing deployment file is normal, but one that is present and broken stops loading
 * instead of being ignored.
 */
#include "managed/endpoint.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "framework/json_reader.h"

#ifndef TAVIMORE_MANAGED_BASE_URL
// A definition given to the compiler wins over this fallback, and deployment.json wins over both.
#define TAVIMORE_MANAGED_BASE_URL ""
#endif
#ifndef TAVIMORE_MANAGED_ANON_KEY
#define TAVIMORE_MANAGED_ANON_KEY ""
#endif

namespace tavimore::managed {

namespace {

// 65536 bytes; a file of exactly this size is still accepted.
constexpr std::size_t kMaxDeploymentFileBytes = 64 * 1024;

std::unexpected<std::string> misconfigured(std::string_view detail) {
    return fail("Tavimore Managed AI isn't configured: " + std::string(detail));
}

// Brackets are not in the set, so an IPv6 literal such as "[::1]" is refused.
bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// host[:port], nothing else: no path, query, fragment or user information.
bool is_host_and_port(std::string_view authority) {
    // The first colon splits the text: "host:8443" gives "host" and "8443". In "user:pw@host" the
    // port part becomes "pw@host" and fails the digit test.
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty() || !std::ranges::all_of(host, is_host_char)) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = authority.substr(colon + 1);
    // One to five digits are required, so "host:" with nothing after the colon is refused.
    return !port.empty() && port.size() <= 5 && std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_loopback_authority(std::string_view authority) {
    // The colon in the prefix matters: without it "127.0.0.1.test" would pass as loopback.
    return authority == "127.0.0.1" || authority.starts_with("127.0.0.1:");
}

// A JWT-form key: visible ASCII only, so it can never split or end a header.
bool is_header_safe_key(std::string_view key) {
    // all_of accepts an empty key; validate_endpoint has already turned that case away.
    return std::ranges::all_of(key, [](char c) { return c > ' ' && c < 0x7F; });
}

// Has three outcomes: an error for a bad file, an empty optional for an absent one, and otherwise
// a JSON object that override_from can search by key.
Result<std::optional<Json>> read_deployment_file(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::optional<Json>{};
    const auto size = std::filesystem::file_size(file, error);
    // The size is checked before the buffer is allocated, so a huge file costs no memory.
    if (error || size > kMaxDeploymentFileBytes) return fail(file.filename().string() + ": unreadable or too large");
    std::ifstream in(file, std::ios::binary);
    std::string text(size, '\0');
    // Fails too when the file shrank after its size was taken, since fewer bytes than asked for
    // set the stream's fail state.
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) return fail(file.filename().string() + ": unreadable");
    auto parsed = read_json(text);
    if (!parsed) return fail(file.filename().string() + ": " + parsed.error().message);
    if (!parsed->is_object()) return fail(file.filename().string() + ": not a JSON object");
    return std::optional<Json>(std::move(*parsed));
}

// Writes value only after the type check, so an absent key keeps the compiled-in setting.
Result<void> override_from(const Json& file, const char* key, std::string& value) {
    if (!file.contains(key)) return {};
    if (!file[key].is_string()) return fail(std::string("deployment.json: ") + key + " must be a string");
    value = file[key].get<std::string>();
    return {};
}

}  // namespace

Result<ManagedEndpoint> validate_endpoint(std::string base_url, std::string anon_key) {
    if (base_url.empty() || anon_key.empty()) return std::unexpected(std::string(kNotConfigured));
    if (base_url.ends_with('/')) base_url.pop_back();

    constexpr std::string_view kHttps = "https://";
    constexpr std::string_view kHttp = "http://";
    // The view is taken after pop_back and base_url stays untouched until the final move, so it
    // remains valid through the checks.
    const std::string_view base = base_url;
    const bool https = base.starts_with(kHttps) && is_host_and_port(base.substr(kHttps.size()));
    const bool loopback_http = base.starts_with(kHttp) && is_host_and_port(base.substr(kHttp.size())) &&
                               is_loopback_authority(base.substr(kHttp.size()));
    if (!https && !loopback_http) {
        return misconfigured("managed_base_url must be an https address made of scheme and host only");
    }
    if (!is_header_safe_key(anon_key)) {
        return misconfigured("managed_anon_key holds characters a header cannot carry");
    }
    return ManagedEndpoint{std::move(base_url), std::move(anon_key)};
}

std::optional<std::filesystem::path> default_config_dir() {
    // An empty or relative value is passed over and HOME is tried instead.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::filesystem::path(config) / "tavimore";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".config" / "tavimore";
    }
    return std::nullopt;
}

Result<ManagedEndpoint> load_managed_endpoint(const std::optional<std::filesystem::path>& config_dir) {
    std::string base_url = TAVIMORE_MANAGED_BASE_URL;
    std::string anon_key = TAVIMORE_MANAGED_ANON_KEY;
    auto file = config_dir ? read_deployment_file(*config_dir / "deployment.json") : std::optional<Json>{};
    if (!file) return misconfigured(file.error());
    // file itself tells success from failure, *file whether deployment.json existed, and **file is
    // the parsed object.
    if (*file) {
        // Both overrides run while the list is built, before the loop looks at either. If both
        // fail, the error for managed_base_url is the one reported.
        for (auto override_result : {override_from(**file, "managed_base_url", base_url),
                                     override_from(**file, "managed_anon_key", anon_key)}) {
            if (!override_result) return misconfigured(override_result.error());
        }
    }
    return validate_endpoint(std::move(base_url), std::move(anon_key));
}

}  // namespace tavimore::managed
