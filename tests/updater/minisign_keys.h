#pragma once
// Key pairs and signatures made by Debian's minisign, the reference signer, so our verifier is checked
// against files it did not write itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "updater/run_program.h"

namespace tavimore::testing {

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

struct MinisignKeys {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;

    // A fresh pair without a password in dir, named name.pub and name.key.
    static MinisignKeys make(const std::filesystem::path& dir, const std::string& name) {
        MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
        auto run = run_program({"minisign", "-G", "-W", "-p", keys.public_file, "-s", keys.secret_file});
        if (run.code != 0) throw std::runtime_error("minisign -G failed: " + run.out);
        return keys;
    }

    std::string public_text() const { return read_text(public_file); }

    // The .minisig text for file; legacy signs the file itself ("Ed"), else its BLAKE2b digest ("ED").
    std::string sign(const std::filesystem::path& file, bool legacy = false,
                     const std::string& trusted_comment = "tavimore test") const {
        auto sig = file.string() + ".minisig";
        std::vector<std::string> argv = {"minisign", "-S", "-s", secret_file, "-m", file, "-x", sig, "-t", trusted_comment};
        if (legacy) argv.push_back("-l");
        auto run = run_program(argv);
        if (run.code != 0) throw std::runtime_error("minisign -S failed: " + run.out);
        return read_text(sig);
    }
};

}  // namespace tavimore::testing
