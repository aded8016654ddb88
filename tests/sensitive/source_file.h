#pragma once
// Reads a file of the source tree (fixtures, config) in tests.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tavimore::testing {

inline std::string read_source_file(const std::string& relative) {
    std::string path = std::string(TAVIMORE_TEST_SOURCE_ROOT) + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tavimore::testing
