// Another program on the clipboard, misbehaving the way the watch must survive:
//   clipboard_owner drip TEXT_BYTES CHUNK_BYTES CHUNK_MS
//       offers TEXT_BYTES of text and serves each read of it incrementally, CHUNK_BYTES every CHUNK_MS. It keeps
//       serving the reads it began after another program takes the clipboard. Prints "owner" once it owns the
//       clipboard, "serving" as each read of its text begins, "done" when one ends.
//   clipboard_owner storm COUNT SECONDS PREFIX
//       takes the clipboard COUNT times, evenly over SECONDS, each time offering "PREFIX n" (n from 1) and
//       answering reads in between; prints "storm over" and then serves the last text until it loses it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One incremental read in progress, known by the reader's window and property. It swings between
// waiting for the reader (`asked` false) and waiting for the clock (`asked` true), and is dropped
// after the empty chunk that ends it.
struct Transfer {
    Window requestor;
    Atom property;
    std::size_t sent = 0;
    bool asked = false;  // the requestor deleted the last chunk
    // Counts only while `asked` is true.
    Clock::time_point due;
};

// Xlib's default handler ends the process on such an error, and with it the reads of others still
// being served.
int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a reader that left destroys its window

// Flushed at once because stdout is buffered in blocks when it is a pipe, and a script waiting for
// the line would not see it.
void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// Owns the display connection and does all its work on one thread: nothing is answered or sent
// unless serve_until is running.
class Owner {
public:
    Owner() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            std::fputs("clipboard_owner: no display\n", stderr);
            std::exit(2);
        }
        XSetErrorHandler(ignore_errors);
        // Never mapped, so nothing appears on screen. It exists to own the selection and to
        // receive the selection events.
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        incr_ = XInternAtom(display_, "INCR", False);
    }

    bool take() {
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // XSetSelectionOwner reports no result, so the server is asked who the owner is now.
        owning_ = XGetSelectionOwner(display_, clipboard_) == window_;
        return owning_;
    }
    bool owning() const { return owning_; }

    // Handles what the server sent, and what is due, until `until`.
    void serve_until(Clock::time_point until) {
        while (true) {
            // Xlib may already have read events into its own queue, where poll on the socket
            // cannot see them. The queue must be empty before sleeping, or a request could lie
            // there until the timeout.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            send_due_chunks();
            auto wake = until;
            for (const auto& t : transfers_)
                if (t.asked) wake = std::min(wake, t.due);
            const auto now = Clock::now();
            // Tested after the work, so even a deadline already past gets one round of events and
            // due chunks.
            if (now >= until) return;
            // A chunk that fell due in the meantime makes this negative, and poll would take a
            // negative timeout as "wait forever"; hence the floor of 0 below. Parts of a
            // millisecond are cut off, so the last one is spent going round the loop.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::max<long long>(ms, 0)));
        }
    }

    // Used when drip_bytes is 0; a drip sends filler bytes instead.
    std::string text;
    std::size_t drip_bytes = 0;  // 0: the text is answered at once
    // Must be at least 1: an empty chunk is the end mark, so 0 would end each transfer before any
    // text was sent.
    std::size_t chunk_bytes = 16;
    std::chrono::milliseconds chunk_every{900};

private:
    void handle(const XEvent& event) {
        // Losing the clipboard clears the flag and leaves the transfers alone, so reads already
        // begun run to their end.
        if (event.type == SelectionClear) owning_ = false;
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
        // Deleting the property is how the reader says it has taken the data. Our own writes raise
        // the same event with another state and must not count.
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
            for (auto& t : transfers_)
                if (t.requestor == event.xproperty.window && t.property == event.xproperty.atom) {
                    t.asked = true;
                    // The pause runs from the moment the reader took the last piece. Taking the
                    // INCR announcement counts as well, so even the first chunk comes one pause
                    // late.
                    t.due = Clock::now() + chunk_every;
                }
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // The reader's property sent back means success; the branch for unknown targets replaces
        // it with None, which means refused.
        reply.property = request.property;
        if (request.target == targets_) {
            // Xlib takes data of format 32 as an array of long, even where long has 64 bits.
            const long targets[] = {static_cast<long>(targets_), static_cast<long>(utf8_)};
            XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 2);
        } else if (request.target == utf8_ && drip_bytes == 0) {
            XChangeProperty(display_, request.requestor, request.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        } else if (request.target == utf8_) {
            // Must come before the property is written: a quick reader could otherwise delete it
            // before we listen, and the transfer would never move on.
            XSelectInput(display_, request.requestor, PropertyChangeMask);
            const long size = static_cast<long>(drip_bytes);
            XChangeProperty(display_, request.requestor, request.property, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            transfers_.push_back({request.requestor, request.property, 0, false, Clock::now()});
            say("serving");
        } else {
            reply.property = None;
        }
        // Sent once the property is in place, because the reader fetches it on receiving this
        // event.
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    void send_due_chunks() {
        const auto now = Clock::now();
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            if (!it->asked || it->due > now) {
                ++it;
                continue;
            }
            // With 40 bytes in chunks of 16 the sizes are 16, 16, 8 and then 0. The empty chunk is
            // written like the others, since it is what tells the reader that the text is
            // complete.
            const std::size_t size = std::min(chunk_bytes, drip_bytes - it->sent);
            const std::vector<unsigned char> chunk(size, 'd');
            XChangeProperty(display_, it->requestor, it->property, utf8_, 8, PropModeReplace, chunk.data(), static_cast<int>(size));
            XFlush(display_);
            it->sent += size;
            // The next chunk has to wait until the reader deletes this one.
            it->asked = false;
            if (size == 0) {
                say("done");
                it = transfers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    Display* display_;
    Window window_ = None;
    Atom clipboard_, targets_, utf8_, incr_;
    // As far as the events read so far tell: set by take(), cleared by SelectionClear.
    bool owning_ = false;
    std::list<Transfer> transfers_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Owner owner;
    if (mode == "drip" && argc == 5) {
        owner.drip_bytes = std::strtoull(argv[2], nullptr, 10);
        // Raised to 1 so that 0, or a word that is no number, cannot turn the first chunk into the
        // end mark.
        owner.chunk_bytes = std::max<std::size_t>(std::strtoull(argv[3], nullptr, 10), 1);
        owner.chunk_every = std::chrono::milliseconds(std::strtoll(argv[4], nullptr, 10));
        if (!owner.take()) return 1;
        say("owner");
        while (true) owner.serve_until(Clock::now() + std::chrono::hours(1));
    }
    if (mode == "storm" && argc == 5) {
        const long count = std::strtol(argv[2], nullptr, 10);
        const double seconds = std::strtod(argv[3], nullptr);
        const auto start = Clock::now();
        for (long n = 1; n <= count; ++n) {
            owner.text = std::string(argv[4]) + " " + std::to_string(n);
            owner.take();
            const double share = static_cast<double>(n) / static_cast<double>(count);
            // Deadlines count from the common start, so a late round does not push back the rest.
            // With COUNT 10 and SECONDS 5, text 3 is served until 1.5 s and text 10 until 5 s.
            owner.serve_until(start + std::chrono::microseconds(static_cast<long long>(seconds * 1e6 * share)));
        }
        // serve_until does not return early when the clipboard is lost, so the short slices bound
        // how long the exit takes, to about 200 ms.
        say("storm over");
        while (owner.owning()) owner.serve_until(Clock::now() + std::chrono::milliseconds(200));
        return 0;
    }
    std::fputs("usage: clipboard_owner drip TEXT_BYTES CHUNK_BYTES CHUNK_MS | storm COUNT SECONDS PREFIX\n", stderr);
    return 2;
}
