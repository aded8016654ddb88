/*
 * Keeps its contents in public members, so a test can set up or inspect them without going through
 * the interface. A successful write of one kind clears the other, and a refused write leaves both
 * as they were.
 */
#pragma once
// A clipboard that holds at most one text or one image, for tests of the history's clipboard work.
#include <optional>

#include "platform/clipboard.h"

namespace tavimore::testing {

class FakeClipboard : public platform::Clipboard {
public:
    std::optional<std::string> text;
    std::optional<platform::RgbaImage> image;
    // Affects write_text and write_image; replace_formats refuses regardless.
    bool refuse_writes = false;

    Result<std::string> read_text() override {
        if (!text) return fail("no text");
        return *text;
    }
    Result<void> write_text(std::string_view value) override {
        if (refuse_writes) return fail("clipboard busy");
        text = std::string(value);
        image.reset();
        return {};
    }
    Result<platform::RgbaImage> read_image() override {
        if (!image) return fail("no image");
        return *image;
    }
    Result<void> write_image(const platform::RgbaImage& value) override {
        if (refuse_writes) return fail("clipboard busy");
        image = value;
        text.reset();
        return {};
    }
    // An empty list stands for a clipboard that was reached but offers no formats, as opposed to
    // nullopt.
    std::optional<std::vector<std::string>> formats() override { return std::vector<std::string>{}; }
    std::optional<std::vector<std::uint8_t>> read_format(std::string_view) override { return std::nullopt; }
    bool replace_formats(const std::vector<platform::ClipboardFormat>&) override { return false; }
    bool has_image() override { return image.has_value(); }
    // Stays constant, so changes cannot be noticed through this number.
    std::uint64_t sequence_number() override { return 0; }
};

}  // namespace tavimore::testing
