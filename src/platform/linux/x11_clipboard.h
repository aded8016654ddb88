#pragma once
// The CLIPBOARD selection of an X11 display. It has its own connection and thread: a selection we own is
// served from that thread, so a program can fetch our data (a paste) while the caller of a clipboard
// operation is blocked, the command thread included. Every operation runs on that thread and is waited for.
//
// The sequence number counts XFixes owner changes of CLIPBOARD, ours included. After a paste keystroke
// (note_paste_sent), the next replacement of our content waits until a program has fetched it, at most
// kPasteFetchTimeoutMs; a restore (replace_formats) is then dropped when another program took the clipboard
// meanwhile, since putting the old content back would destroy that program's copy.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clipboard.h"

namespace tavimore::platform::linux_desktop {

// A program that has not answered, or sent the next chunk, by then has failed. The whole read keeps within
// the bounds of platform/clipboard_transfer.h.
inline constexpr int kSelectionReplyTimeoutMs = 1000;
inline constexpr int kPasteFetchTimeoutMs = 1000;  // the longest a restore waits for the pasting program

class X11Clipboard final : public Clipboard {
public:
    // display_name: as for XOpenDisplay (empty: $DISPLAY).
    static Result<std::unique_ptr<X11Clipboard>> open(const std::string& display_name = {});
    ~X11Clipboard() override;

    Result<std::string> read_text() override;
    // On a connection and thread of its own, opened at the first call.
    Result<std::string> read_changed_text() override;
    Result<void> write_text(std::string_view text) override;
    Result<RgbaImage> read_image() override;
    Result<void> write_image(const RgbaImage& image) override;
    Result<void> write_png_image(const RgbaImage& image, std::vector<std::uint8_t> png) override;
    std::optional<std::vector<std::string>> formats() override;
    std::optional<std::vector<std::uint8_t>> read_format(std::string_view name) override;
    bool replace_formats(const std::vector<ClipboardFormat>& formats) override;
    bool has_image() override;
    std::uint64_t sequence_number() override;
    bool watch_changes(std::function<void(bool ours)> on_change) override;

    // The text selected now (the PRIMARY selection); none when nothing is selected or it cannot be read.
    std::optional<std::string> read_primary_text();
    // Call just before a paste keystroke goes out; primary_too when the target pastes PRIMARY, which then
    // holds the clipboard's content as well (until another program selects something).
    void note_paste_sent(bool primary_too = false);

private:
    struct Owned {
        std::vector<ClipboardFormat> formats;
        Time since = CurrentTime;
        bool fetched = false;  // a program fetched content since the last paste keystroke
    };
    struct Outgoing {  // an INCR transfer to a requestor, chunk by chunk
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::size_t offset = 0;
        Atom type = None;
    };
    struct Received {
        Atom type = None;
        std::vector<std::uint8_t> bytes;
    };
    using Clock = std::chrono::steady_clock;

    X11Clipboard(Display* display, Window window, std::string display_name);
    void run_loop(std::stop_token stop);
    template <class F>
    auto on_thread(F&& work) -> decltype(work());

    // ---- on the clipboard thread
    Atom atom(std::string_view name);
    std::string atom_name(Atom atom);
    void dispatch(XEvent& event);
    void answer_request(const XSelectionRequestEvent& request);
    void continue_outgoing(const XPropertyEvent& event);
    bool pump_until(const std::function<bool()>& done, Clock::time_point deadline);
    std::optional<Received> convert(Atom selection, Atom target);
    std::optional<std::vector<std::string>> offered(Atom selection);
    bool own_now() const;
    Time server_time();
    bool take_ownership(std::vector<ClipboardFormat> formats);
    bool wait_for_paste_fetch();  // false: a program took the clipboard since we wrote the pasted data
    void settle();
    void renew_reader();  // after a read given up: a late chunk of it must not land in the next one
    static const ClipboardFormat* format_of(const Owned& owned, std::string_view name);
    const ClipboardFormat* owned_format(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> read_target(std::string_view name);
    Result<std::string> read_text_of(Atom selection);

    Display* display_;
    Window window_;   // owns our selections
    Window reader_;   // receives what we read
    std::string display_name_;
    int wake_fd_ = -1;
    int xfixes_event_base_ = 0;
    std::map<std::string, Atom, std::less<>> atoms_;
    std::optional<Owned> owned_;
    std::optional<Owned> primary_;  // PRIMARY, taken for a target that pastes it
    bool paste_pending_ = false;
    std::map<std::pair<Window, Atom>, Outgoing> outgoing_;
    std::optional<XSelectionEvent> notify_;        // the answer to our last conversion
    std::optional<XPropertyEvent> new_property_;   // a new value on our own window
    std::uint64_t sequence_ = 1;
    std::mutex watch_mutex_;
    std::function<void(bool)> on_change_;  // called on this thread at every XFixes owner change

    std::mutex aside_mutex_;
    std::unique_ptr<X11Clipboard> aside_;  // reads the changes the watch is told of

    std::mutex tasks_mutex_;
    std::deque<std::function<void()>> tasks_;
    std::jthread thread_;
};

}  // namespace tavimore::platform::linux_desktop
