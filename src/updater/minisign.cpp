/*
 * Reads minisign key and signature texts into fixed-size byte arrays and checks signatures with
 * them. Both parsers split the text into lines, decode base64 to an exact length and look at the
 * two algorithm letters before copying fields out. Checking has two stages: the key id and signed
 * comment can be tested without the file, and the full check repeats that stage before it looks at
 * the file's bytes.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/base64.h"
#include "updater/limits.h"

namespace tavimore::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines are views into text, so text must outlive them. A final line break adds no empty line,
// but a blank line in between is kept: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// The length must match exactly, which lets the callers index and copy at fixed offsets without
// further checks.
Result<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t size, std::string_view what) {
    auto bytes = image::decode_base64(line);
    if (!bytes) return fail(std::string(what) + " is not base64: " + bytes.error());
    if (bytes->size() != size) return fail(std::string(what) + " has the wrong length");
    return bytes;
}

}  // namespace

Result<MinisignPublicKey> parse_public_key(std::string_view text) {
    if (text.size() > kMaxSignatureFileBytes) return fail("the public key is too long");
    auto lines = lines_of(text);
    if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
    if (lines.empty()) return fail("the public key is empty");
    // 42 bytes: two algorithm letters, then the key id at offset 2 and the key at offset 10.
    auto bytes = decode_line(lines.front(), 2 + 8 + 32, "the public key");
    if (!bytes) return fail(bytes.error());
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return fail("the public key is not an Ed25519 minisign key");
    MinisignPublicKey key;
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.key.begin());
    return key;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
    if (text.size() > kMaxSignatureFileBytes) return fail("the signature is too long");
    auto lines = lines_of(text);
    // Lines are taken by position, so a blank line among the first four shifts them and fails.
    // Lines after the fourth are ignored.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return fail("the signature is not a minisign signature");
    auto sig = decode_line(lines[1], 2 + 8 + 64, "the signature");
    if (!sig) return fail(sig.error());
    MinisignSignature out;
    // Only the case of the second letter tells the two signing modes apart.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd') out.prehashed = false;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') out.prehashed = true;
    else return fail("the signature uses an unknown algorithm");
    std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
    std::copy_n(sig->begin() + 10, 64, out.signature.begin());
    out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = decode_line(lines[3], 64, "the global signature");
    if (!global) return fail(global.error());
    std::copy_n(global->begin(), 64, out.global_signature.begin());
    return out;
}

std::string key_id_text(const KeyId& id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // The bytes are stored lowest first, so they are printed from the back: 2A 01 followed by six
    // zero bytes becomes "000000000000012A", then "12A". An all-zero id prints as "0".
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        text += kHex[*it >> 4];
        text += kHex[*it & 0xF];
    }
    // Without leading zeros, as minisign prints it.
    auto first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

Result<void> verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& signature) {
    // sodium_init answers 1 when it has already run, so only a negative result is a failure and
    // repeated calls are fine.
    if (sodium_init() < 0) return fail("libsodium could not be initialised");
    if (signature.key_id != key.key_id)
        return fail("the signature was made with key " + key_id_text(signature.key_id) + ", not with the update key " +
                    key_id_text(key.key_id));
    // The signed message is the 64 raw signature bytes followed directly by the comment text,
    // without its "trusted comment: " prefix or line break.
    std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
        return fail("the signature's trusted comment has been changed");
    return {};
}

Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data) {
    // This must come first: it also initialises libsodium for the calls below.
    if (auto comment = verify_trusted_comment(key, signature); !comment) return comment;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int rc = 0;
    if (signature.prehashed) {
        // BYTES_MAX is 64, which gives the 512-bit digest; another length would give a different
        // digest and no match.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
        rc = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
    } else {
        rc = crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(), key.key.data());
    }
    if (rc != 0) return fail("the signature does not match the file");
    return {};
}

}  // namespace tavimore::updater
