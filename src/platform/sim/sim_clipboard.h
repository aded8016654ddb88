#pragma once
// A clipboard of named formats with a sequence number. Text is offered as UTF8_STRING and text/plain;
// images as raw RGBA under a format of our own.
#include <condition_variable>
#include <mutex>

#include "platform/clipboard.h"
#include "platform/sim/sim_failures.h"

namespace tavimore::platform::sim {

class SimClock;

inline constexpr std::string_view kSimTextFormat = "UTF8_STRING";
inline constexpr std::string_view kSimMimeTextFormat = "text/plain;charset=utf-8";
inline constexpr std::string_view kSimImageFormat = "image/x-tavimore-rgba";

class SimClipboard final : public Clipboard {
public:
    Result<std::string> read_text() override;
    Result<void> write_text(std::string_view text) override;
    Result<RgbaImage> read_image() override;
    Result<void> write_image(const RgbaImage& image) override;
    // Keeps the pixels, as write_image does (and fails where it would).
    Result<void> write_png_image(const RgbaImage& image, std::vector<std::uint8_t> png) override;
    std::optional<std::vector<std::string>> formats() override;
    std::optional<std::vector<std::uint8_t>> read_format(std::string_view name) override;
    bool replace_formats(const std::vector<ClipboardFormat>& formats) override;
    bool has_image() override;
    std::uint64_t sequence_number() override;
    bool watch_changes(std::function<void(bool ours)> on_change) override;

    // ---- the test's side (another program using the clipboard; no failure injection)
    void put_text(std::string_view text);
    void put_formats(std::vector<ClipboardFormat> formats);
    // Another program that offers a text but serves it chunk_bytes every chunk_ms of the clock: a text read
    // of it waits for the clock, within the transfer bounds, until it is whole, given up or replaced.
    void put_dripping(std::string_view text, std::size_t chunk_bytes, std::int64_t chunk_ms, SimClock& clock);
    // Text reads now waiting for a dripping owner.
    std::size_t reads_waiting() const;
    std::vector<ClipboardFormat> content() const;
    std::optional<std::string> text() const;
    SimFailures& failures() { return failures_; }

    static std::vector<ClipboardFormat> text_formats(std::string_view text);

private:
    // Replaces the content and tells the watcher, outside the lock; ours: written through the interface.
    struct Drip {
        std::size_t chunk_bytes = 1;
        std::int64_t chunk_ms = 1;
        SimClock* clock = nullptr;
    };
    void replace(std::vector<ClipboardFormat> formats, bool ours, std::optional<Drip> drip = std::nullopt);
    const ClipboardFormat* find_locked(std::string_view name) const;
    Result<std::string> read_dripping(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::vector<ClipboardFormat> formats_;
    std::uint64_t sequence_ = 1;
    std::optional<Drip> drip_;  // the present owner drips
    std::size_t reads_waiting_ = 0;
    std::uint64_t chunk_ticks_ = 0;  // the drip's timers that have fired
    std::condition_variable moved_;  // the content changed or the clock passed a chunk
    std::function<void(bool)> on_change_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
