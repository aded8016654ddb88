#pragma once
// PKCE (RFC 7636, method S256) for the browser sign-in: the verifier stays with us, the challenge goes
// into the authorize link, and the code exchange proves we started the flow.
#include <array>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace tavimore::oauth {

struct PkcePair {
    std::string verifier;   // 43 characters of URL-safe base64, no padding
    std::string challenge;  // URL-safe base64 of SHA-256(verifier), no padding
};

inline constexpr std::size_t kVerifierBytes = 32;

// The pair from given random bytes; the one place that encodes and hashes.
PkcePair pkce_pair_from_bytes(const std::array<unsigned char, kVerifierBytes>& random_bytes);

// The pair from the operating system's secure random source; fails when that source is unavailable.
Result<PkcePair> make_pkce_pair();

std::string base64url_no_padding(std::string_view bytes);

}  // namespace tavimore::oauth
