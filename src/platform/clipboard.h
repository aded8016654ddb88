#pragma once
// The system clipboard (CLIPBOARD selection on X11). Two routes side by side: whole text and image reads and
// writes, and a raw route over every offered format, from which snapshots are taken and put back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "platform/rgba_image.h"

namespace tavimore::platform {

struct ClipboardFormat {
    std::string name;  // the format's name (an X11 target such as "UTF8_STRING" or "image/png")
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const ClipboardFormat&, const ClipboardFormat&) = default;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual Result<std::string> read_text() = 0;  // an error also when there is no text
    // The text after a change by another program, read apart from every other use of the clipboard: an
    // owner that serves it slowly keeps only this read waiting, and only as long as clipboard_transfer.h allows.
    virtual Result<std::string> read_changed_text() { return read_text(); }
    virtual Result<void> write_text(std::string_view text) = 0;
    virtual Result<RgbaImage> read_image() = 0;  // an error also when there is no image
    virtual Result<void> write_image(const RgbaImage& image) = 0;
    // The same image with its PNG file already made: a clipboard that offers PNG hands out these bytes
    // rather than encoding the pixels again.
    virtual Result<void> write_png_image(const RgbaImage& image, std::vector<std::uint8_t> png) = 0;

    // Names of the offered formats, in the owner's order; absent when the clipboard cannot be reached.
    virtual std::optional<std::vector<std::string>> formats() = 0;
    // One format's bytes; absent when it cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> read_format(std::string_view name) = 0;
    // Replaces the whole content with these formats (none: an empty clipboard). False when unreachable.
    virtual bool replace_formats(const std::vector<ClipboardFormat>& formats) = 0;

    virtual bool has_image() = 0;
    // Grows by at least one at every change of content, ours included.
    virtual std::uint64_t sequence_number() = 0;
    // Calls on_change after every change of content, ours included (`ours`: this program wrote it), on a
    // thread of the clipboard's own: it must only hand the news on, never use the clipboard there. The newest
    // call replaces the one before. False when this clipboard cannot tell its changes; its users then look
    // for themselves.
    virtual bool watch_changes(std::function<void(bool ours)> on_change) = 0;
};

}  // namespace tavimore::platform
