/*
 * Owns, serves and reads the X11 clipboard on one background thread, which does the Xlib work once
 * open() has started it. Public calls hand a closure to on_thread() and block for the answer;
 * run_loop() alternates between these tasks and X events, which dispatch() turns into state such
 * as owned_, notify_ and sequence_. That state has no lock, so code touching it must run on the
 * loop thread. A task waiting for another program calls pump_until(), which keeps dispatching, so
 * requests for our own data are still answered. Calling on_thread() from the loop thread would
 * wait for itself.
 */
#include "platform/linux/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "image/png.h"
#include "platform/linux/selection_formats.h"
#include "platform/clipboard_transfer.h"
#include "platform/linux/x11_errors.h"

namespace tavimore::platform::linux_desktop {

namespace {

constexpr const char* kNoContent = "The clipboard contents were not available in the requested format or the clipboard is empty.";

// The largest property written in one request; larger data goes in INCR chunks of this size.
std::size_t chunk_bytes(Display* display) { return static_cast<std::size_t>(XMaxRequestSize(display)) * 4 - 64; }

// Milliseconds left, for poll(). A passed deadline gives 0, because a negative timeout would make
// poll wait for ever. Fractions are dropped, so 0.4 ms left also counts as over.
int ms_until(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// A tiny window that is never mapped and serves only as the place where selection owners put their
// answers. Property events are selected at once because INCR chunks are announced by them alone.
Window new_reader_window(Display* display) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    return window;
}

}  // namespace

// Sets up the connection completely before the loop thread starts, because from then on the
// display belongs to that thread until the destructor has joined it.
Result<std::unique_ptr<X11Clipboard>> X11Clipboard::open(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (display == nullptr) return fail("cannot open the X display");
    track_x_errors(display);
    int event_base = 0;
    int error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) {
        untrack_x_errors(display);
        XCloseDisplay(display);
        return fail("the X server has no XFixes extension");
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    // server_time() waits for a property event on this window, so it would time out without this
    // mask.
    XSelectInput(display, window, PropertyChangeMask);
    std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(display, window, display_name));
    clipboard->xfixes_event_base_ = event_base;
    // Reports owner changes of CLIPBOARD, including an owner that destroys its window or
    // disconnects. PRIMARY is not watched, so sequence_ says nothing about it.
    XFixesSelectSelectionInput(display, window, clipboard->atom("CLIPBOARD"),
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(display, False);
    // Started last: the loop reads xfixes_event_base_ and atoms_ without a lock.
    clipboard->thread_ = std::jthread([raw = clipboard.get()](std::stop_token stop) { raw->run_loop(stop); });
    return clipboard;
}

X11Clipboard::X11Clipboard(Display* display, Window window, std::string display_name)
    : display_(display),
      window_(window),
      reader_(new_reader_window(display)),
      display_name_(std::move(display_name)),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Stops the loop first. It may be sleeping in poll() without a timeout, so the stop request alone
// would not be noticed; the write to wake_fd_ wakes it. Only after the join may this thread use
// the display.
X11Clipboard::~X11Clipboard() {
    thread_.request_stop();
    const std::uint64_t one = 1;
    (void)::write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    XDestroyWindow(display_, reader_);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    untrack_x_errors(display_);
    ::close(wake_fd_);
}

// Handles queued X events, then the tasks in the order they came, and sleeps only when both are
// used up.
void X11Clipboard::run_loop(std::stop_token stop) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    while (!stop.stop_requested()) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            dispatch(event);
        }
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(tasks_mutex_);
            // Swapped out so that tasks run without the lock and callers can queue more meanwhile.
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
        // A task may have made Xlib read events from the socket into its own queue. poll() sees
        // only the socket and would sleep on them, so the queue is checked again first.
        if (!tasks.empty() || XPending(display_) > 0) continue;
        ::poll(fds, 2, -1);
        std::uint64_t count = 0;
        // Reading resets the eventfd counter; otherwise poll() would return at once for ever.
        if ((fds[1].revents & POLLIN) != 0) (void)::read(wake_fd_, &count, sizeof count);
    }
    // A caller that came in while we were stopping still gets its answer.
    std::lock_guard lock(tasks_mutex_);
    for (auto& task : tasks_) task();
    tasks_.clear();
}

// Runs work on the loop thread and returns its result; an exception thrown by the work reaches the
// caller through the future.
template <class F>
auto X11Clipboard::on_thread(F&& work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::forward<F>(work));
    auto answer = task.get_future();
    {
        std::lock_guard lock(tasks_mutex_);
        // Capturing the local task by reference works because this function does not return before
        // the task has given its answer.
        tasks_.emplace_back([&task] { task(); });
    }
    const std::uint64_t one = 1;
    (void)::write(wake_fd_, &one, sizeof one);
    return answer.get();
}

// Each name costs a round trip to the server once and is then served from atoms_.
Atom X11Clipboard::atom(std::string_view name) {
    if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    const std::string text(name);
    const Atom value = XInternAtom(display_, text.c_str(), False);
    atoms_.emplace(text, value);
    return value;
}

// The reverse of atom(), using the same cache. Empty when the server does not know the atom.
std::string X11Clipboard::atom_name(Atom value) {
    for (const auto& [name, known] : atoms_)
        if (known == value) return name;
    char* raw = XGetAtomName(display_, value);
    if (raw == nullptr) return {};
    std::string name(raw);
    XFree(raw);
    atoms_.emplace(name, value);
    return name;
}

// The one place where events change state, called from the loop and from the waits inside tasks.
// It must not block on the loop thread, and what it records is picked up by the waiting code's
// conditions.
void X11Clipboard::dispatch(XEvent& event) {
    if (event.type == xfixes_event_base_ + XFixesSelectionNotify) {
        // Counts our own takeovers as well as other programs', so a changed number means a new
        // owner event, not necessarily foreign content.
        ++sequence_;
        const bool ours = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).owner == window_;
        std::function<void(bool)> on_change;
        {
            std::lock_guard lock(watch_mutex_);
            // Copied under the lock and called outside it, so the callback may itself call
            // watch_changes(). It runs on the loop thread and delays clipboard work while it
            // lasts.
            on_change = on_change_;
        }
        if (on_change) on_change(ours);
        return;
    }
    switch (event.type) {
    case SelectionRequest:
        answer_request(event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == atom("CLIPBOARD")) owned_.reset();
        if (event.xselectionclear.selection == XA_PRIMARY) primary_.reset();
        break;
    case SelectionNotify:
        // An answer addressed to a reader window that has since been replaced is ignored here.
        if (event.xselection.requestor == reader_) notify_ = event.xselection;
        break;
    case PropertyNotify:
        if (event.xproperty.window == window_ || event.xproperty.window == reader_) {
            // Only new values are recorded; our own deletions while reading raise events too and
            // must not look like arriving data.
            if (event.xproperty.state == PropertyNewValue) new_property_ = event.xproperty;
        } else {
            // A property event on another program's window belongs to an INCR transfer that we are
            // sending.
            continue_outgoing(event.xproperty);
        }
        break;
    default:
        break;
    }
}

const ClipboardFormat* X11Clipboard::format_of(const Owned& owned, std::string_view name) {
    for (const auto& format : owned.formats)
        if (format.name == name) return &format;
    return nullptr;
}

const ClipboardFormat* X11Clipboard::owned_format(std::string_view name) const { return owned_ ? format_of(*owned_, name) : nullptr; }

// Answers one request for a selection we hold. The requestor gets a SelectionNotify in either
// case: its property names where the data is, or stays None as a refusal.
void X11Clipboard::answer_request(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;  // obsolete requestors
    std::optional<Owned>& owner = request.selection == XA_PRIMARY ? primary_ : owned_;
    // Refuses a request dated before we became owner, which was meant for the previous one: with
    // since 5000, time 4900 is refused. CurrentTime on either side carries no date and is
    // accepted.
    const bool current = owner && (request.selection == atom("CLIPBOARD") || request.selection == XA_PRIMARY) &&
                         (request.time == CurrentTime || owner->since == CurrentTime || request.time >= owner->since);
    if (current && request.target == atom("TARGETS")) {
        // Items of format 32 are passed to Xlib as long, whatever the size of long is.
        std::vector<long> targets = {static_cast<long>(atom("TARGETS")), static_cast<long>(atom("TIMESTAMP"))};
        for (const auto& format : owner->formats) targets.push_back(static_cast<long>(atom(format.name)));
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
        reply.property = property;
    } else if (current && request.target == atom("TIMESTAMP")) {
        const long since = static_cast<long>(owner->since);
        XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&since), 1);
        reply.property = property;
    } else if (const auto* format = current ? format_of(*owner, atom_name(request.target)) : nullptr) {
        // The type can differ from the target: a request for TEXT is answered with type
        // UTF8_STRING.
        const Atom type = atom(answer_type(format->name));
        if (format->bytes.size() <= chunk_bytes(display_)) {
            XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace, format->bytes.data(),
                            static_cast<int>(format->bytes.size()));
            // A request for the content itself counts as a fetch; asking for TARGETS or TIMESTAMP
            // does not. wait_for_paste_fetch() relies on this.
            owner->fetched = true;
        } else {
            // Too large for one request: announce the size and send it in chunks as the requestor deletes them.
            XSelectInput(display_, request.requestor, PropertyChangeMask);
            const long size = static_cast<long>(format->bytes.size());
            XChangeProperty(display_, request.requestor, property, atom("INCR"), 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            // Keyed by window and property, since one requestor can run several transfers. The
            // bytes are copied so the transfer can finish even if owned_ is replaced meanwhile.
            outgoing_[{request.requestor, property}] =
                Outgoing{std::make_shared<const std::vector<std::uint8_t>>(format->bytes), 0, type};
        }
        reply.property = property;
    }
    // Sent after the property is written, because the requestor reads the property as soon as this
    // arrives.
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

// Sends the next chunk each time the requestor deletes the last one; deleting the INCR
// announcement asks for the first. With chunks of 100000, 250000 bytes go out as 100000, 100000,
// 50000 and 0, the empty one marking the end.
void X11Clipboard::continue_outgoing(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return;
    auto it = outgoing_.find({event.window, event.atom});
    if (it == outgoing_.end()) return;
    auto& transfer = it->second;
    const auto size = std::min(chunk_bytes(display_), transfer.bytes->size() - transfer.offset);
    XChangeProperty(display_, event.window, event.atom, transfer.type, 8, PropModeReplace, transfer.bytes->data() + transfer.offset,
                    static_cast<int>(size));
    transfer.offset += size;
    if (size == 0) {  // the empty chunk that ends the transfer has gone out
        outgoing_.erase(it);
        for (auto* owner : {&owned_, &primary_})
            if (*owner) (*owner)->fetched = true;
        // Stops listening to the requestor's window only when no other transfer to it is still
        // running.
        if (std::none_of(outgoing_.begin(), outgoing_.end(), [&](const auto& other) { return other.first.first == event.window; }))
            XSelectInput(display_, event.window, NoEventMask);
    }
    XFlush(display_);
}

// Dispatches events until done() holds, and returns false if the deadline passes first. Queued
// events are handled before the clock is looked at, so an answer that has already arrived counts
// even when the time is up.
bool X11Clipboard::pump_until(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
        if (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            dispatch(event);
            continue;
        }
        const int wait = ms_until(deadline);
        if (wait == 0) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, wait);
    }
    return true;
}

namespace {

// A property's content in a form that does not depend on the size of long, with the type its owner
// gave it.
struct RawProperty {
    Atom type = None;
    std::vector<std::uint8_t> bytes;
};

// Reads and deletes a property of our window; 16- and 32-bit items become 2 and 4 bytes each.
std::optional<RawProperty> take_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The True deletes the property once it has been read to the end. In an INCR transfer this
    // deletion is what asks the owner for the next chunk.
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success)
        return std::nullopt;
    RawProperty out{type, {}};
    const std::size_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
    // Checked before copying, so an oversized property is not held twice.
    if (items * unit > kMaxTransferBytes) {
        XFree(data);
        return std::nullopt;
    }
    if (format == 8) {
        out.bytes.assign(data, data + items);
    } else if (format == 16) {
        const auto* shorts = reinterpret_cast<const unsigned short*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            out.bytes.push_back(static_cast<std::uint8_t>(shorts[i] & 0xFF));
            out.bytes.push_back(static_cast<std::uint8_t>(shorts[i] >> 8));
        }
    } else if (format == 32) {
        // Xlib stores each 32-bit item in a long. The low four bytes are written lowest first, so
        // atom 500 (0x1F4) becomes F4 01 00 00; offered() and the INCR size below read them back
        // in that order.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i)
            for (int b = 0; b < 4; ++b) out.bytes.push_back(static_cast<std::uint8_t>((longs[i] >> (8 * b)) & 0xFF));
    }
    if (data != nullptr) XFree(data);
    return out;
}

}  // namespace

// Asks the selection's owner for one target and waits for the data, whole or in INCR chunks. None
// when the owner refuses, is too slow, sends too much, or the CLIPBOARD changes hands before the
// answer is complete.
std::optional<X11Clipboard::Received> X11Clipboard::convert(Atom selection, Atom target) {
    // Owner changes made before this read are counted first: only a later one replaces what it reads.
    settle();
    // Only CLIPBOARD owner changes are counted in sequence_, so a read of PRIMARY cannot be told
    // that it was overtaken.
    const bool watched = selection == atom("CLIPBOARD");
    const std::uint64_t begun_at = sequence_;
    const auto started = Clock::now();
    const auto replaced = [&] { return watched && sequence_ != begun_at; };
    const auto verdict = [&](std::size_t bytes) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        return judge_transfer(elapsed, bytes, replaced());
    };
    const auto give_up = [&](TransferVerdict why) -> std::optional<Received> {
        if (const auto line = give_up_line(why); !line.empty()) std::fputs(line.c_str(), stderr);
        // The old owner may still answer later. With a new window, its late data cannot be
        // mistaken for the answer to the next read.
        renew_reader();
        return std::nullopt;
    };
    // The next answer waits at most kSelectionReplyTimeoutMs, and never past the whole read's bound.
    const auto next_deadline = [&] {
        return std::min(Clock::now() + std::chrono::milliseconds(kSelectionReplyTimeoutMs), started + std::chrono::milliseconds(kMaxTransferMs));
    };

    const Atom property = atom("TAVIMORE_SELECTION");
    // Removes leftovers of an earlier read, so that what is found later was written for this
    // request.
    XDeleteProperty(display_, reader_, property);
    notify_.reset();
    XConvertSelection(display_, selection, target, property, reader_, CurrentTime);
    XFlush(display_);
    const auto answered = [&] { return notify_ && notify_->selection == selection && notify_->target == target; };
    // An answer that arrived together with an owner change is still used; only an unanswered read
    // is given up here.
    if (!pump_until([&] { return answered() || replaced(); }, next_deadline()) || !answered()) return give_up(verdict(0));
    // The owner has refused the target. The exchange is complete, so the reader window can stay.
    if (notify_->property == None) return std::nullopt;
    // The property's arrival was recorded before the notification. Left in place, it would pass
    // for the first INCR chunk.
    new_property_.reset();
    auto first = take_property(display_, reader_, property);
    if (!first) return give_up(verdict(0));
    if (first->type != atom("INCR")) return Received{first->type, std::move(first->bytes)};

    // Incremental: every deletion of ours asks for the next chunk; an empty chunk ends it. The size it
    // announces is a lower bound.
    std::size_t announced = 0;
    // Puts the announced size together, lowest byte first: 00 00 10 00 is 1048576. Fewer than four
    // bytes are read as far as they go.
    for (std::size_t i = 0; i < std::min<std::size_t>(first->bytes.size(), 4); ++i) announced |= std::size_t{first->bytes[i]} << (8 * i);
    // Judged on the announcement, so a transfer that is too large ends before its first chunk is
    // collected.
    if (const auto now = verdict(announced); now != TransferVerdict::going_on) return give_up(now);
    Received out;
    while (true) {
        const auto chunk_arrived = [&] { return new_property_ && new_property_->window == reader_ && new_property_->atom == property; };
        if (!pump_until([&] { return chunk_arrived() || replaced(); }, next_deadline()) || !chunk_arrived())
            return give_up(verdict(out.bytes.size()));
        // The next wait needs a fresh notice; with the old one left, it would end at once and read
        // an absent property as the final empty chunk.
        new_property_.reset();
        auto chunk = take_property(display_, reader_, property);
        if (!chunk) return give_up(verdict(out.bytes.size()));
        if (chunk->bytes.empty()) return out;
        out.type = chunk->type;
        out.bytes.insert(out.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
        // Checked after each chunk, since an owner that keeps sending small chunks in time would
        // never hit the reply timeout.
        if (const auto now = verdict(out.bytes.size()); now != TransferVerdict::going_on) return give_up(now);
    }
}

void X11Clipboard::renew_reader() {
    XDestroyWindow(display_, reader_);
    reader_ = new_reader_window(display_);
    notify_.reset();
    new_property_.reset();
    XFlush(display_);
}

// owned_ can outlive the ownership until SelectionClear is dispatched, so the server is asked too.
// Uses XInternAtom directly because atom() changes the cache and this method is const.
bool X11Clipboard::own_now() const {
    if (owned_ && XGetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False)) == window_) return true;
    return false;
}

// The target names on offer. An empty list means the selection has no owner; none means the owner
// did not give an answer.
std::optional<std::vector<std::string>> X11Clipboard::offered(Atom selection) {
    const bool clipboard = selection == atom("CLIPBOARD");
    // Our own content is listed from memory. This list lacks TARGETS and TIMESTAMP, which other
    // owners usually include.
    if (clipboard && own_now()) {
        std::vector<std::string> names;
        for (const auto& format : owned_->formats) names.push_back(format.name);
        return names;
    }
    if (XGetSelectionOwner(display_, selection) == None) return std::vector<std::string>{};
    auto reply = convert(selection, atom("TARGETS"));
    if (!reply) return std::nullopt;
    std::vector<std::string> names;
    // Four bytes make one atom, lowest first; an incomplete group at the end is ignored.
    for (std::size_t i = 0; i + 4 <= reply->bytes.size(); i += 4) {
        const Atom value = static_cast<Atom>(reply->bytes[i]) | static_cast<Atom>(reply->bytes[i + 1]) << 8 |
                           static_cast<Atom>(reply->bytes[i + 2]) << 16 | static_cast<Atom>(reply->bytes[i + 3]) << 24;
        if (auto name = atom_name(value); !name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::vector<std::uint8_t>> X11Clipboard::read_target(std::string_view name) {
    if (own_now()) {
        if (const auto* format = owned_format(name)) return format->bytes;
        return std::nullopt;
    }
    const Atom clipboard = atom("CLIPBOARD");
    if (XGetSelectionOwner(display_, clipboard) == None) return std::nullopt;
    auto reply = convert(clipboard, atom(name));
    if (!reply) return std::nullopt;
    return std::move(reply->bytes);
}

// Picks the best text target on offer, fetches it and decodes it by that target. PRIMARY goes
// through convert() even when we own it, which works because pump_until() answers our own request.
Result<std::string> X11Clipboard::read_text_of(Atom selection) {
    auto names = offered(selection);
    if (!names) return fail(kNoContent);
    auto target = text_target(*names);
    if (!target) return fail(kNoContent);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (selection == atom("CLIPBOARD")) {
        bytes = read_target(*target);
    } else if (auto reply = convert(selection, atom(*target))) {
        bytes = std::move(reply->bytes);
    }
    if (!bytes) return fail(kNoContent);
    return decode_text(*target, *bytes);
}

Time X11Clipboard::server_time() {
    // A zero-length append changes nothing but answers with the server's time (ICCCM).
    const Atom property = atom("TAVIMORE_TIME");
    // Forgets older events, so the time taken is that of the append below.
    new_property_.reset();
    XChangeProperty(display_, window_, property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XFlush(display_);
    const auto stamped = [&] { return new_property_ && new_property_->atom == property; };
    // On a timeout the ownership carries CurrentTime, which makes answer_request() accept requests
    // of any date.
    if (!pump_until(stamped, Clock::now() + std::chrono::milliseconds(kSelectionReplyTimeoutMs))) return CurrentTime;
    const Time time = new_property_->time;
    new_property_.reset();
    return time;
}

// The XSync round trip brings in every event the server sent before it, and the loop then applies
// them, so the state is up to date as of this call.
void X11Clipboard::settle() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        dispatch(event);
    }
}

// Makes us the CLIPBOARD owner with the given formats; on failure the earlier owned_ stays as it
// was.
bool X11Clipboard::take_ownership(std::vector<ClipboardFormat> formats) {
    const Atom clipboard = atom("CLIPBOARD");
    const Time since = server_time();
    XSetSelectionOwner(display_, clipboard, window_, since);
    // The server silently ignores a claim with an outdated time, so the result has to be asked
    // for.
    if (XGetSelectionOwner(display_, clipboard) != window_) return false;
    // No event is dispatched between the claim and this line, so a request that arrives meanwhile
    // is answered with the new content.
    owned_ = Owned{std::move(formats), since, false};
    paste_pending_ = false;
    settle();  // our own owner change is counted before the caller reads the sequence number
    return true;
}

// Gives the program we pasted into time to fetch the content before it is replaced. Ends early
// when the content is fetched or another program takes the clipboard. False only when a paste was
// pending and the clipboard is no longer ours.
bool X11Clipboard::wait_for_paste_fetch() {
    if (!paste_pending_) return true;
    // Cleared before waiting, so one paste delays at most one write, even when the wait times out.
    paste_pending_ = false;
    pump_until([&] { return !owned_ || owned_->fetched || (primary_ && primary_->fetched); },
               Clock::now() + std::chrono::milliseconds(kPasteFetchTimeoutMs));
    return own_now();
}

Result<std::string> X11Clipboard::read_text() {
    return on_thread([&] { return read_text_of(atom("CLIPBOARD")); });
}

Result<std::string> X11Clipboard::read_changed_text() {
    std::lock_guard lock(aside_mutex_);
    if (!aside_) {
        auto opened = open(display_name_);
        if (!opened) return read_text();
        aside_ = std::move(*opened);
    }
    // This reads through a second X11Clipboard with its own connection and thread, so a slow owner
    // does not hold up the main loop. aside_mutex_ lets one such read run at a time.
    return aside_->read_text();
}

Result<void> X11Clipboard::write_text(std::string_view text) {
    return on_thread([&]() -> Result<void> {
        (void)wait_for_paste_fetch();
        if (!take_ownership(text_formats(text))) return fail("cannot take ownership of the X clipboard");
        return {};
    });
}

Result<RgbaImage> X11Clipboard::read_image() {
    auto bytes = on_thread([&]() -> std::optional<std::vector<std::uint8_t>> {
        auto names = offered(atom("CLIPBOARD"));
        if (!names || std::find(names->begin(), names->end(), kPngTarget) == names->end()) return std::nullopt;
        return read_target(kPngTarget);
    });
    if (!bytes) return fail(kNoContent);
    // Decoded on the caller's thread, which leaves the loop free to answer other programs;
    // write_image() encodes there for the same reason.
    return image::decode_png_rgba(*bytes);
}

Result<void> X11Clipboard::write_image(const RgbaImage& image) {
    auto png = image::encode_rgba_png(image.width, image.height, image.rgba);
    if (!png) return fail(png.error());
    return write_png_image(image, std::move(*png));
}

Result<void> X11Clipboard::write_png_image(const RgbaImage&, std::vector<std::uint8_t> png) {
    return on_thread([&]() -> Result<void> {
        (void)wait_for_paste_fetch();
        if (!take_ownership({{std::string(kPngTarget), std::move(png)}})) return fail("cannot take ownership of the X clipboard");
        return {};
    });
}

std::optional<std::vector<std::string>> X11Clipboard::formats() {
    return on_thread([&] { return offered(atom("CLIPBOARD")); });
}

std::optional<std::vector<std::uint8_t>> X11Clipboard::read_format(std::string_view name) {
    return on_thread([&] { return read_target(name); });
}

bool X11Clipboard::replace_formats(const std::vector<ClipboardFormat>& formats) {
    return on_thread([&] {
        // Another program's copy arrived after our pasted data: putting the old content back would destroy it.
        if (!wait_for_paste_fetch()) return true;
        return take_ownership(formats);
    });
}

bool X11Clipboard::has_image() {
    auto names = formats();
    // A format list that could not be read counts as no image.
    return names && std::find(names->begin(), names->end(), kPngTarget) != names->end();
}

std::uint64_t X11Clipboard::sequence_number() {
    return on_thread([&] {
        // Applies owner changes that have reached the server but not yet the loop, so the number
        // is not behind.
        settle();
        return sequence_;
    });
}

// Replaces the earlier callback; an empty function turns the notices off. A call already copied
// out by dispatch() may still run after this returns.
bool X11Clipboard::watch_changes(std::function<void(bool ours)> on_change) {
    std::lock_guard lock(watch_mutex_);
    on_change_ = std::move(on_change);
    return true;
}

std::optional<std::string> X11Clipboard::read_primary_text() {
    auto text = on_thread([&] { return read_text_of(XA_PRIMARY); });
    // An empty selection is treated like a missing one.
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

void X11Clipboard::note_paste_sent(bool primary_too) {
    on_thread([&] {
        if (!own_now()) return;
        paste_pending_ = true;
        // Fetches before the paste, for example by a clipboard manager, must not count as the
        // paste's own.
        owned_->fetched = false;
        if (!primary_too) return;
        const Time since = server_time();
        XSetSelectionOwner(display_, XA_PRIMARY, window_, since);
        if (XGetSelectionOwner(display_, XA_PRIMARY) == window_) primary_ = Owned{owned_->formats, since, false};
    });
}

}  // namespace tavimore::platform::linux_desktop
