#pragma once
// Minisign keys and signatures, checked with libsodium: Ed25519 over the file itself (legacy "Ed") or over
// its BLAKE2b-512 digest ("ED"), and the global signature that binds the trusted comment to it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace tavimore::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the file
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public key file (an optional "untrusted comment:" line, then the base64 key line).
Result<MinisignPublicKey> parse_public_key(std::string_view text);

// The text of a .minisig file: untrusted comment, signature line, trusted comment, global signature line.
Result<MinisignSignature> parse_signature(std::string_view text);

// The key id as minisign prints it (upper-case hex of the little-endian number, no leading zeros).
std::string key_id_text(const KeyId& id);

// Checks what can be checked before the file is at hand: the key ids match, and the global signature
// verifies over the signature and the trusted comment (so the comment is the signer's).
Result<void> verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& signature);

// Checks the signature of data with the key: the trusted comment as above, and the signature over data.
Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

}  // namespace tavimore::updater
