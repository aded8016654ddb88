#pragma once
// The update manifest the server publishes:
//   {"version": "1.2.3", "notes": "...", "pub_date": "2026-01-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 of the .minisig text>"}}}
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::updater {

struct UpdateOffer {
    std::string version;
    std::string target;               // the platform entry it was read from
    std::string notes;                // may be empty
    std::optional<std::string> date;  // pub_date as the server wrote it
    std::string url;                  // of the program file for the target
    std::string signature;            // the .minisig file's text
    Json raw;                         // the whole manifest
};

// The offer for one target ("linux-x86_64"); an error names what is missing or malformed.
Result<UpdateOffer> parse_manifest(std::string_view body, std::string_view target);

// The trusted comment a release is signed with, "tavimore <version> <target>" (for example
// "tavimore 0.9.20 linux-x86_64"): it binds the file to the version and platform the manifest offers it as,
// so a genuine older release cannot be replayed under a newer version. tools/sign-update writes it.
std::string release_comment(std::string_view version, std::string_view target);

// The target of this machine: "linux-" and the machine name uname reports.
std::string default_target();

}  // namespace tavimore::updater
