#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release after "-" and build metadata after "+"),
// ordered by semantic-version precedence.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace tavimore::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

Result<Version> parse_version(std::string_view text);

// Precedence: build metadata is ignored, a pre-release sorts before its release.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace tavimore::updater
