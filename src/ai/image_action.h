#pragma once
// Image actions on the clipboard image, and the clipboard preview.
#include <optional>
#include <string>
#include <string_view>

#include "ai/context.h"
#include "ai/settings.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::ai {

inline constexpr std::uint32_t kUploadLongestSide = 2048;
inline constexpr std::uint32_t kPreviewLongestSide = 256;

struct ImageActionResult {
    std::string result;
    std::string thumbnail_data_url;
    Json to_json() const { return Json{{"result", result}, {"thumbnailDataUrl", thumbnail_data_url}}; }
};

struct ImagePreview {
    std::string data_url;
    std::string signature;
    Json to_json() const { return Json{{"dataUrl", data_url}, {"signature", signature}}; }
};

Result<ImageActionResult> run_image_action(const AiContext& app, const std::string& action, const AiSettings& settings,
                                           const std::optional<std::string>& instruction);

// Nothing when the clipboard holds no image or it cannot be shown.
std::optional<ImagePreview> clipboard_image_preview(platform::Clipboard& clipboard);

// A provider's error, replaced by the "can't process images" text when it says images are not supported.
std::string map_image_capability_error(std::string_view provider, std::string error);

}  // namespace tavimore::ai
