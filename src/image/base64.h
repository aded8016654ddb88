#pragma once
// Standard base64 (alphabet with "+" and "/", "=" padding) and PNG data URLs.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace tavimore::image {

std::string encode_base64(std::span<const std::uint8_t> bytes);

// Strict: padding required, no white space. Errors describe where the text stopped being base64.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// "data:image/png;base64," followed by the base64 of png.
std::string png_data_url(std::span<const std::uint8_t> png);

}  // namespace tavimore::image
