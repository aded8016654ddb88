// Our verifier against keys and signatures made by Debian's minisign.
#include <gtest/gtest.h>

#include "image/base64.h"
#include "support/temp_dir.h"
#include "updater/minisign.h"
#include "updater/minisign_keys.h"

namespace tavimore::updater {
namespace {

using testing::MinisignKeys;

// Each test gets its own temp folder, key pair and program file, so no state passes between tests.
// The file on disk and data_ hold the same bytes: minisign signs the file, while our verifier is
// handed data_.
class Minisign : public ::testing::Test {
protected:
    void SetUp() override {
        keys_ = MinisignKeys::make(temp_.path(), "update");
        file_ = temp_.path() / "program";
        testing::write_text(file_, data_);
    }
    // Dereferences the parse result unchecked, so it relies on minisign having written a public
    // key that parse_public_key accepts.
    MinisignPublicKey key() { return *parse_public_key(keys_.public_text()); }
    // Parse errors and verify errors come back through the same Result, so a test comparing the
    // error text also learns which of the two steps refused.
    Result<void> check(const std::string& signature_text, std::string_view data) {
        auto signature = parse_signature(signature_text);
        if (!signature) return fail(signature.error());
        return verify(key(), *signature, data);
    }

    tavimore::testing::TempDir temp_;
    MinisignKeys keys_;
    std::filesystem::path file_;
    // The length is given by hand: 1 byte for \x7f and 17 for the rest. The literal is split
    // because E is a hex digit and would otherwise be read as part of the \x escape.
    std::string data_ = std::string("\x7f" "ELF program bytes", 18);
};

TEST_F(Minisign, VerifiesBothSignatureForms) {
    for (bool legacy : {false, true}) {
        auto text = keys_.sign(file_, legacy);
        auto signature = parse_signature(text);
        ASSERT_TRUE(signature) << signature.error();
        EXPECT_EQ(signature->prehashed, !legacy);
        EXPECT_EQ(signature->trusted_comment, "tavimore test");
        EXPECT_TRUE(check(text, data_)) << (legacy ? "legacy" : "prehashed");
    }
}

TEST_F(Minisign, KeyIdIsTheOneMinisignPrints) {
    auto text = keys_.public_text();
    auto id = key_id_text(key().key_id);
    // minisign writes the key id into the comment line of its public file, so this pins the byte
    // order and spelling of key_id_text to the reference tool.
    EXPECT_NE(text.find("minisign public key " + id), std::string::npos) << text << " " << id;
}

TEST_F(Minisign, RefusesAChangedFileAnotherKeyAndAChangedTrustedComment) {
    for (bool legacy : {false, true}) {
        auto text = keys_.sign(file_, legacy);
        auto changed = data_;
        // One flipped bit in the last byte keeps the length, so the refusal must come from the
        // content.
        changed.back() ^= 1;
        auto result = check(text, changed);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "the signature does not match the file");

        // Both passes share temp_, so the second pair needs a name of its own to stay clear of the
        // first pair's files.
        auto other = MinisignKeys::make(temp_.path(), legacy ? "other-legacy" : "other");
        auto foreign = parse_signature(other.sign(file_, legacy));
        result = verify(key(), *foreign, data_);
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().find("not with the update key " + key_id_text(key().key_id)), std::string::npos)
            << result.error();

        auto edited = text;
        // The leading newline keeps the search from matching inside "untrusted comment: " on the
        // first line. The offset 18 is that newline plus the 17 characters of the label, so the x
        // lands at the start of the comment's text.
        edited.insert(text.find("\ntrusted comment: ") + 18, "x");
        result = check(edited, data_);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "the signature's trusted comment has been changed");
    }
}

TEST_F(Minisign, RefusesMalformedKeysAndSignatures) {
    auto sig = keys_.sign(file_);
    // Returns the first n lines with their newlines; text must hold at least n of them.
    auto lines = [&](std::string text, std::size_t n) {
        std::string out;
        for (std::size_t i = 0, at = 0; i < n; ++i) {
            auto end = text.find('\n', at);
            out += text.substr(at, end - at + 1);
            at = end + 1;
        }
        return out;
    };
    EXPECT_FALSE(parse_signature(""));
    EXPECT_FALSE(parse_signature(lines(sig, 3))) << "no global signature";
    EXPECT_FALSE(parse_signature("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n"));
    EXPECT_FALSE(parse_signature(std::string(5000, 'a')));
    EXPECT_FALSE(parse_public_key(""));
    EXPECT_FALSE(parse_public_key("untrusted comment: x\nnot base64!\n"));
    // A signature line where a key is expected has the wrong length.
    EXPECT_FALSE(parse_public_key("untrusted comment: x\n" + lines(sig, 2).substr(lines(sig, 1).size())));
}

}  // namespace
}  // namespace tavimore::updater
