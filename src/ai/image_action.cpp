/*
 * Takes the picture on the clipboard, scales it down to a PNG and sends it with a prompt to the
 * provider named in the settings. run_image_action encodes the PNG once and hands each branch the
 * form it needs: a data URL for OpenAI, bare base64 for the others. A provider's failure goes
 * through map_image_capability_error before the caller sees it, while clipboard and scaling
 * failures return directly. clipboard_image_preview takes the same read and downscale steps at a
 * smaller size and contacts no provider.
 */
#include "ai/image_action.h"

#include "ai/anthropic.h"
#include "ai/keys.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/prompts.h"
#include "image/base64.h"
#include "image/clipboard_image.h"
#include "image/downscale.h"
#include "image/signature.h"
#include "text/text.h"

namespace tavimore::ai {
namespace {

constexpr int kAnthropicImageMaxTokens = 2048;

Result<std::string> anthropic_run_image(const AiContext& app, const std::string& action, const std::string& image_base64,
                                        const AiSettings& settings, const std::optional<std::string>& instruction) {
    const auto key = load_api_key(app.credentials, "anthropic");
    if (!key) return fail(key.error());
    const std::string prompt = action_system_prompt(action, instruction, settings.translate_to, RequestKind::Image);
    // The media type travels in its own field, so image_base64 must come without a data URL
    // prefix.
    Json image = Json{{"type", "image"}, {"source", Json{{"type", "base64"}, {"media_type", "image/png"}, {"data", image_base64}}}};
    Json body = Json::object();
    body["model"] = anthropic_model_or_default(settings.model);
    body["max_tokens"] = kAnthropicImageMaxTokens;
    body["messages"] = Json::array({Json{{"role", "user"}, {"content", Json::array({std::move(image), Json{{"type", "text"}, {"text", prompt}}})}}});
    return anthropic_send_messages(app, *key, body);
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

std::string map_image_capability_error(std::string_view provider, std::string error) {
    // ASCII folding finds the same ASCII words as full Unicode lower-casing would.
    const std::string lower = text::ascii_lower(error);
    // "not support" also matches "not supported", so one search covers both wordings.
    const bool unsupported = contains(lower, "not support") || contains(lower, "unsupported");
    bool replace = false;
    if (provider == "openai" || provider == "anthropic") {
        // The error must also name images: "Model does not support image input" is replaced, but
        // "Unsupported parameter: max_tokens" keeps its own text.
        replace = unsupported && (contains(lower, "image") || contains(lower, "vision") || contains(lower, "modality"));
    } else if (provider == "ollama") {
        // Ollama needs less proof: "unsupported" alone is enough, and so is "image" together with
        // "support" anywhere in the text. Other providers, such as "managed", leave replace false
        // and keep their error.
        replace = unsupported || (contains(lower, "image") && contains(lower, "support"));
    }
    if (replace) return "This model can't process images. Choose an image-capable model in Settings \u2192 AI.";
    return error;
}

Result<ImageActionResult> run_image_action(const AiContext& app, const std::string& action, const AiSettings& settings,
                                           const std::optional<std::string>& instruction) {
    const auto picture = image::read_clipboard_image(app.clipboard);
    if (!picture) return fail("No image on the clipboard.");
    const auto png = image::downscale_rgba(picture->width, picture->height, picture->rgba, kUploadLongestSide);
    if (!png) return fail(png.error());
    const std::string b64 = image::encode_base64(*png);
    // Used twice: as the OpenAI input and as the thumbnail in the result, which therefore has the
    // upload size and not the preview size.
    const std::string data_url = std::string(image::kPngDataUrlPrefix) + b64;

    Result<std::string> answer;
    if (settings.provider == "openai") {
        answer = openai_run_image(app, action, data_url, settings, instruction);
    } else if (settings.provider == "ollama") {
        answer = ollama_run_image(app, action, b64, settings, instruction);
    } else if (settings.provider == "managed") {
        // The managed service gets the finished prompt here, not the action id, so the user's
        // instruction has already been applied.
        answer = app.managed.run_image(action_system_prompt(action, instruction, settings.translate_to, RequestKind::Image), b64, "image/png", app.cancel);
    } else if (settings.provider == "anthropic") {
        answer = anthropic_run_image(app, action, b64, settings, instruction);
    } else {
        return fail("Image actions aren't supported on the " + settings.provider + " provider.");
    }
    if (!answer) return fail(map_image_capability_error(settings.provider, std::move(answer.error())));
    return ImageActionResult{std::move(*answer), data_url};
}

std::optional<ImagePreview> clipboard_image_preview(platform::Clipboard& clipboard) {
    const auto picture = image::read_clipboard_image(clipboard);
    if (!picture) return std::nullopt;
    // Taken from the pixels as read, before scaling, so the signature does not depend on
    // kPreviewLongestSide.
    std::string signature = image::image_signature(picture->width, picture->height, picture->rgba);
    const auto png = image::downscale_rgba(picture->width, picture->height, picture->rgba, kPreviewLongestSide);
    if (!png) return std::nullopt;
    return ImagePreview{image::png_data_url(*png), std::move(signature)};
}

}  // namespace tavimore::ai
