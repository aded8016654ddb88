/*
 * Keeps the clipboard in memory as a list of named byte formats with a sequence number. Every
 * change goes through replace, which swaps the list, raises the number, wakes waiting reads and
 * tells the watcher whether the change was the program's own (the write methods and
 * replace_formats) or foreign (the put methods). Reads look a format up by name under the mutex.
 * After put_dripping, read_text takes the path through read_dripping instead, which plays a slow
 * transfer on the simulated clock.
 */
#include "platform/sim/sim_clipboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clipboard_transfer.h"
#include "platform/sim/sim_clock.h"

namespace tavimore::platform::sim {

std::vector<ClipboardFormat> SimClipboard::text_formats(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The same bytes under both names, so a reader finds the text whichever one it asks for.
    return {{std::string(kSimTextFormat), bytes}, {std::string(kSimMimeTextFormat), bytes}};
}

void SimClipboard::replace(std::vector<ClipboardFormat> formats, bool ours, std::optional<Drip> drip) {
    std::function<void(bool)> on_change;
    {
        std::lock_guard lock(mutex_);
        formats_ = std::move(formats);
        // Set together with the formats, so an ordinary write also ends a dripping one.
        drip_ = drip;
        ++sequence_;
        on_change = on_change_;
    }
    // A dripping read that is waiting sees the new sequence number and judges its transfer again.
    moved_.notify_all();
    // Called without the lock, so the watcher can read the clipboard from inside the callback.
    if (on_change) on_change(ours);
}

bool SimClipboard::watch_changes(std::function<void(bool ours)> on_change) {
    std::lock_guard lock(mutex_);
    // There is one watcher; a later call replaces it.
    on_change_ = std::move(on_change);
    return true;
}

// The caller must hold mutex_ and use the pointer only while it does, since replace swaps the list
// it points into.
const ClipboardFormat* SimClipboard::find_locked(std::string_view name) const {
    for (const auto& f : formats_)
        if (f.name == name) return &f;
    return nullptr;
}

Result<std::string> SimClipboard::read_text() {
    if (auto injected = failures_.take("read_text")) return fail(*injected);
    std::unique_lock lock(mutex_);
    if (drip_) return read_dripping(lock);
    const auto* f = find_locked(kSimTextFormat);
    if (f == nullptr) f = find_locked(kSimMimeTextFormat);
    if (f == nullptr) return fail("The clipboard contents were not available in the requested format or the clipboard is empty.");
    return std::string(f->bytes.begin(), f->bytes.end());
}

Result<void> SimClipboard::write_text(std::string_view text) {
    if (auto injected = failures_.take("write_text")) return fail(*injected);
    replace(text_formats(text), true);
    return {};
}

Result<RgbaImage> SimClipboard::read_image() {
    if (auto injected = failures_.take("read_image")) return fail(*injected);
    std::lock_guard lock(mutex_);
    const auto* f = find_locked(kSimImageFormat);
    // The first 8 bytes are width and height, 4 each in native byte order, and the pixels follow.
    // Anything shorter has no complete header.
    if (f == nullptr || f->bytes.size() < 8) return fail("The clipboard contents were not available in the requested format or the clipboard is empty.");
    RgbaImage image;
    std::memcpy(&image.width, f->bytes.data(), 4);
    std::memcpy(&image.height, f->bytes.data() + 4, 4);
    image.rgba.assign(f->bytes.begin() + 8, f->bytes.end());
    return image;
}

Result<void> SimClipboard::write_image(const RgbaImage& image) {
    if (auto injected = failures_.take("write_image")) return fail(*injected);
    // The layout read_image expects: a 2 by 1 image takes 8 + 2 * 4 = 16 bytes.
    std::vector<std::uint8_t> bytes(8 + image.rgba.size());
    std::memcpy(bytes.data(), &image.width, 4);
    std::memcpy(bytes.data() + 4, &image.height, 4);
    std::memcpy(bytes.data() + 8, image.rgba.data(), image.rgba.size());
    replace({{std::string(kSimImageFormat), std::move(bytes)}}, true);
    return {};
}

// The encoded bytes are dropped; only the raw pixels are stored.
Result<void> SimClipboard::write_png_image(const RgbaImage& image, std::vector<std::uint8_t>) { return write_image(image); }

std::optional<std::vector<std::string>> SimClipboard::formats() {
    if (failures_.take("formats")) return std::nullopt;
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& f : formats_) names.push_back(f.name);
    return names;
}

std::optional<std::vector<std::uint8_t>> SimClipboard::read_format(std::string_view name) {
    if (failures_.take("read_format")) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto* f = find_locked(name);
    if (f == nullptr) return std::nullopt;
    return f->bytes;
}

bool SimClipboard::replace_formats(const std::vector<ClipboardFormat>& formats) {
    if (failures_.take("replace_formats")) return false;
    replace(formats, true);
    return true;
}

bool SimClipboard::has_image() {
    std::lock_guard lock(mutex_);
    return find_locked(kSimImageFormat) != nullptr || find_locked("image/png") != nullptr;
}

std::uint64_t SimClipboard::sequence_number() {
    std::lock_guard lock(mutex_);
    return sequence_;
}

void SimClipboard::put_text(std::string_view text) {
    replace(text_formats(text), false);
}

void SimClipboard::put_formats(std::vector<ClipboardFormat> formats) {
    replace(std::move(formats), false);
}

void SimClipboard::put_dripping(std::string_view text, std::size_t chunk_bytes, std::int64_t chunk_ms, SimClock& clock) {
    // Both values are raised to at least 1: chunk_ms is a divisor in read_dripping, and chunks of
    // 0 bytes would never complete the text. The clock is kept by pointer and must outlive the
    // reads.
    replace(text_formats(text), false, Drip{std::max<std::size_t>(chunk_bytes, 1), std::max<std::int64_t>(chunk_ms, 1), &clock});
}

std::size_t SimClipboard::reads_waiting() const {
    std::lock_guard lock(mutex_);
    return reads_waiting_;
}

Result<std::string> SimClipboard::read_dripping(std::unique_lock<std::mutex>& lock) {
    // Entered and left with the lock held. The drip, sequence number and text are copied first,
    // because the clipboard may be replaced while the lock is released.
    const Drip drip = *drip_;
    const std::uint64_t begun_at = sequence_;
    const std::string text(formats_.front().bytes.begin(), formats_.front().bytes.end());
    ++reads_waiting_;
    lock.unlock();  // the clock is never asked with our lock held: its timers take it
    const std::int64_t started = drip.clock->monotonic_ms();
    auto verdict = judge_transfer(0, text.size(), false);  // the size it announces
    while (verdict == TransferVerdict::going_on) {
        const std::int64_t elapsed = drip.clock->monotonic_ms() - started;
        // Only whole chunks count: with 4 bytes every 10 ms, 25 ms give 25 / 10 = 2 chunks or 8
        // bytes, and the timer below is set for the remaining 10 - 5 = 5 ms.
        const std::size_t received = std::min(text.size(), drip.chunk_bytes * static_cast<std::size_t>(elapsed / drip.chunk_ms));
        lock.lock();
        verdict = judge_transfer(elapsed, received, sequence_ != begun_at);
        // Noted before the timer is set, so a tick that fires before the wait begins still makes
        // its condition true and is not missed.
        const std::uint64_t ticks = chunk_ticks_;
        lock.unlock();
        if (verdict != TransferVerdict::going_on || received == text.size()) break;
        // The timer uses this object and its mutex, so the clipboard must still exist when it
        // fires.
        drip.clock->after(drip.chunk_ms - elapsed % drip.chunk_ms, [this] {
            std::lock_guard woken(mutex_);
            ++chunk_ticks_;
            moved_.notify_all();
        });
        lock.lock();
        // The counter is shared by all dripping reads, so another read's timer can end this wait
        // early; the loop then just measures the elapsed time again.
        moved_.wait(lock, [&] { return chunk_ticks_ != ticks || sequence_ != begun_at; });
        lock.unlock();
    }
    lock.lock();
    --reads_waiting_;
    // Still going on at this point means the loop was left because all bytes had arrived; any
    // other verdict gave the transfer up.
    if (verdict == TransferVerdict::going_on) return text;
    if (const auto line = give_up_line(verdict); !line.empty()) std::fputs(line.c_str(), stderr);
    return fail("The clipboard contents were not available in the requested format or the clipboard is empty.");
}

std::vector<ClipboardFormat> SimClipboard::content() const {
    std::lock_guard lock(mutex_);
    return formats_;
}

// Unlike read_text, this takes no injected failure and does not wait for a dripping text.
std::optional<std::string> SimClipboard::text() const {
    std::lock_guard lock(mutex_);
    const auto* f = find_locked(kSimTextFormat);
    if (f == nullptr) return std::nullopt;
    return std::string(f->bytes.begin(), f->bytes.end());
}

}  // namespace tavimore::platform::sim
