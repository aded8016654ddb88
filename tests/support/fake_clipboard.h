/*
 * Keeps an image and a text in two independent public slots that a test fills directly and the
 * code under test reads through the clipboard interface. Writing one leaves the other in place,
 * and an empty slot reads as an error.
 */
#pragma once
// A clipboard that holds one image or one text, for tests of code that only reads the clipboard.
#include <optional>
#include <string>

#include "platform/clipboard.h"

namespace tavimore::test {

class FakeClipboard final : public platform::Clipboard {
public:
    std::optional<platform::RgbaImage> image;
    std::optional<std::string> text;
    std::optional<std::string> image_error;  // when set, read_image fails with it

    Result<std::string> read_text() override { return text ? Result<std::string>(*text) : fail("no text on the clipboard"); }
    Result<void> write_text(std::string_view value) override {
        text = std::string(value);
        return {};
    }
    Result<platform::RgbaImage> read_image() override {
        // The error comes before the image, so a test can have has_image() answer true and the
        // read still fail.
        if (image_error) return fail(*image_error);
        return image ? Result<platform::RgbaImage>(*image) : fail("no image on the clipboard");
    }
    Result<void> write_image(const platform::RgbaImage& value) override {
        image = value;
        return {};
    }
    // The encoded PNG bytes are dropped; only the pixels can be read back.
    Result<void> write_png_image(const platform::RgbaImage& value, std::vector<std::uint8_t>) override {
        return write_image(value);
    }
    std::optional<std::vector<std::string>> formats() override { return std::vector<std::string>{}; }
    std::optional<std::vector<std::uint8_t>> read_format(std::string_view) override { return std::nullopt; }
    bool replace_formats(const std::vector<platform::ClipboardFormat>&) override { return true; }
    bool has_image() override { return image.has_value(); }
    // The number stays 0 even after a write, so it cannot be used to notice a change.
    std::uint64_t sequence_number() override { return 0; }
    bool watch_changes(std::function<void(bool)>) override { return false; }
};

}  // namespace tavimore::test
