#pragma once
// Which X11 selection targets hold text or an image, and how a text is offered and read. Pure.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"

namespace tavimore::platform::linux_desktop {

inline constexpr std::string_view kPngTarget = "image/png";

// The formats a text is offered in: UTF8_STRING for X programs, the MIME types for GTK, Qt and browsers.
std::vector<ClipboardFormat> text_formats(std::string_view text);

// The offered target to read a text from, best first: UTF-8 ones, then Latin-1 STRING.
std::optional<std::string> text_target(std::span<const std::string> offered);

// The bytes of a target as text: STRING is Latin-1, every other text target UTF-8.
std::string decode_text(std::string_view target, std::span<const std::uint8_t> bytes);

// The property type to answer a target with (ICCCM: STRING for STRING, UTF8_STRING for TEXT, else the target).
std::string_view answer_type(std::string_view target);

}  // namespace tavimore::platform::linux_desktop
