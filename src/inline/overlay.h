#pragma once
// Sizes and offsets of the inline overlay.
#include <cstdint>
#include <string_view>

namespace tavimore::inline_overlay {

inline constexpr std::string_view kLabel = "inline_overlay";
inline constexpr std::string_view kMissing = "inline_overlay window not found";
// The palette's size before its page has asked for one: that of the page's first layout (compact), so even the
// first palette seldom has to be drawn a second time at another size before it shows.
inline constexpr std::uint32_t kPaletteWidth = 432;
inline constexpr std::uint32_t kPaletteHeight = 289;
inline constexpr std::int32_t kPaletteOffset = 12;  // physical pixels right of and below the cursor
inline constexpr std::uint32_t kIconSize = 52;
inline constexpr std::uint32_t kHintWidth = 296;
inline constexpr std::uint32_t kHintHeight = 56;
inline constexpr std::int32_t kIconOffsetX = -18;
inline constexpr std::int32_t kIconOffsetY = -42;
inline constexpr std::uint32_t kMinWidth = 160;
inline constexpr std::uint32_t kMaxWidth = 640;
inline constexpr std::uint32_t kMinHeight = 80;
inline constexpr std::uint32_t kMaxHeight = 720;

}  // namespace tavimore::inline_overlay
