/*
 * Builds the PKCE pair by encoding random bytes as the verifier, then hashing and encoding that
 * text as the challenge. make_pkce_pair supplies the bytes, while pkce_pair_from_bytes has no
 * randomness of its own and gives the same pair for the same input.
 */
#include "oauth/pkce.h"

#include <sodium.h>

#include <vector>

namespace tavimore::oauth {

std::string base64url_no_padding(std::string_view bytes) {
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length counts the closing NUL: 32 bytes need 43 characters plus 1, so 44.
    std::vector<char> out(sodium_base64_ENCODED_LEN(bytes.size(), variant));
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    return std::string(out.data());
}

PkcePair pkce_pair_from_bytes(const std::array<unsigned char, kVerifierBytes>& random_bytes) {
    std::string verifier =
        base64url_no_padding(std::string_view(reinterpret_cast<const char*>(random_bytes.data()), random_bytes.size()));
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    // The hash covers the verifier's 43 characters, not the 32 raw bytes, because the server
    // hashes the text it receives.
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    std::string challenge =
        base64url_no_padding(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    return {std::move(verifier), std::move(challenge)};
}

Result<PkcePair> make_pkce_pair() {
    // sodium_init is idempotent and thread-safe; it fails only when no secure random source can be opened.
    if (sodium_init() < 0) return fail("random: the system's secure random source is unavailable");
    std::array<unsigned char, kVerifierBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    PkcePair pair = pkce_pair_from_bytes(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    return pair;
}

}  // namespace tavimore::oauth
