/*
 * Checks how an `EventHub` routes events to the streams that cover their window, and what it keeps
 * for a window while no stream does. Events pass from `deliver` into the queue of an open stream,
 * or wait for the next `open`; `close` returns what a stream did not get to that store. Most tests
 * call `take(0ms)`, which hands over what is queued without waiting, so they need no second
 * thread. Small limits with events of known size make the dropping and the cut-off predictable.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/browser/event_hub.h"

namespace tavimore::platform::browser {
namespace {

using namespace std::chrono_literals;

// Joins window and text, as in "main:1", so that one vector comparison checks the route, the
// content and the order together.
std::vector<std::string> texts(const EventStream::Batch& batch) {
    std::vector<std::string> out;
    for (const auto& d : batch.deliveries) out.push_back(d.window + ":" + *d.event_json);
    return out;
}

TEST(EventHub, KeepsEventsUntilAStreamCoversTheirWindow) {
    EventHub hub;
    hub.deliver("main", "1");
    hub.deliver("voice", "2");
    hub.deliver("main", "3");
    // Opening a stream hands over only what was kept for the windows it names; the two events for
    // main stay until a stream covers main.
    auto voice = hub.open({"voice"}, false);
    EXPECT_EQ(texts(voice->take(0ms)), (std::vector<std::string>{"voice:2"}));
    auto main = hub.open({"main"}, false);
    EXPECT_EQ(texts(main->take(0ms)), (std::vector<std::string>{"main:1", "main:3"}));
    hub.deliver("main", "4");
    // `take` removes what it returns, so 1 and 3 do not come again.
    EXPECT_EQ(texts(main->take(0ms)), (std::vector<std::string>{"main:4"}));
    EXPECT_TRUE(voice->take(0ms).deliveries.empty());
}

TEST(EventHub, EveryCoveringStreamGetsTheEventAndTheDeskCoversAll) {
    EventHub hub;
    auto page = hub.open({"main"}, false);
    // The desk passes no window names; the `true` makes it cover windows it never listed, such as
    // image_palette.
    auto desk = hub.open({}, true);
    hub.deliver("main", "a");
    hub.deliver("image_palette", "b");
    EXPECT_EQ(texts(page->take(0ms)), (std::vector<std::string>{"main:a"}));
    EXPECT_EQ(texts(desk->take(0ms)), (std::vector<std::string>{"main:a", "image_palette:b"}));
}

TEST(EventHub, KeepsOnlyTheNewestWhenNobodyListens) {
    EventHub hub({.per_window_count = 3});
    hub.keep_log();
    // With room for three, events 4 and 5 push out 1 and 2, and 3 to 5 remain.
    for (int i = 1; i <= 5; ++i) hub.deliver("main", std::to_string(i));
    auto stream = hub.open({"main"}, false);
    EXPECT_EQ(texts(stream->take(0ms)), (std::vector<std::string>{"main:3", "main:4", "main:5"}));
    // The log obeys the same count, and taking from the stream does not empty it.
    EXPECT_EQ(hub.delivered("main"), (std::vector<std::string>{"3", "4", "5"}));
}

TEST(EventHub, WhatAClosedStreamHadNotTakenIsKeptForTheNext) {
    EventHub hub;
    auto gone = hub.open({"main"}, false);
    hub.deliver("main", "x");
    // x is queued on the stream, not yet taken. Closing puts it back among the events kept for
    // main, so it stands ahead of y, which arrives while nobody listens.
    hub.close(gone);
    hub.deliver("main", "y");
    auto next = hub.open({"main"}, false);
    EXPECT_EQ(texts(next->take(0ms)), (std::vector<std::string>{"main:x", "main:y"}));
}

TEST(EventHub, ClosingTheHubEndsWaitingAndLaterStreams) {
    EventHub hub;
    auto stream = hub.open({"main"}, false);
    std::thread closer([&] { hub.close_all(); });
    // Holds in either order: a waiting `take` is woken by `close_all`, and one that starts after
    // it returns closed at once. The hour makes sure that closing, not a timeout, ends the wait.
    EXPECT_TRUE(stream->take(std::chrono::hours(1)).closed);
    closer.join();
    EXPECT_TRUE(hub.open({"main"}, false)->take(std::chrono::hours(1)).closed);
}

TEST(EventHub, LogsEveryDeliveryPerWindowWhenAsked) {
    EventHub hub;
    // Delivered before `keep_log`, so it is missing from the log below, though it is still kept
    // for the next stream.
    hub.deliver("main", "before");
    hub.keep_log();
    auto stream = hub.open({"main"}, false);
    hub.deliver("main", "a");
    hub.deliver("voice", "b");
    EXPECT_EQ(hub.delivered("main"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(hub.delivered("voice"), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(hub.delivered("capture_overlay").empty());
}

TEST(EventHub, WhatIsKeptIsBoundedByBytesPerWindowAndInAll) {
    // Two events of 40 bytes fit in the 100 a window may keep, while a third would make 120. Total
    // and window bounds are checked apart, since the log and the kept events both draw on them.
    EventHub hub({.per_window_count = 1000, .per_window_bytes = 100, .total_bytes = 250});
    hub.keep_log();
    const std::string forty(40, 'x');
    for (const char* window : {"main", "voice", "image_palette"})
        for (int i = 0; i < 5; ++i) hub.deliver(window, forty);
    EXPECT_LE(hub.bytes_held(), 250u);
    EXPECT_LE(hub.delivered("main").size(), 2u);
    // An event larger than a window's bound is not kept at all.
    hub.deliver("voice", std::string(101, 'y'));
    EXPECT_LE(hub.bytes_held(), 250u);
    auto stream = hub.open({"voice"}, false);
    for (const auto& d : stream->take(0ms).deliveries) EXPECT_EQ(*d.event_json, forty);
    // A page that is listening still gets it.
    hub.deliver("voice", std::string(101, 'z'));
    // The window bound limits what is kept for an absent page; an open stream has its own
    // `stream_bytes`, left at its default here.
    auto batch = stream->take(0ms);
    ASSERT_EQ(batch.deliveries.size(), 1u);
    EXPECT_EQ(batch.deliveries[0].event_json->size(), 101u);
}

TEST(EventHub, APageTooFarBehindIsCutOffAndGetsWhatItMissedWhenItComesBack) {
    EventHub hub({.per_window_count = 1000, .per_window_bytes = 1000, .total_bytes = 4000, .stream_bytes = 200});
    const std::string sixty(60, 'x');
    auto slow = hub.open({"main"}, false);
    hub.deliver("main", sixty + "1");
    auto in_flight = slow->take(0ms).deliveries;  // taken, but its page never wholly got it
    ASSERT_EQ(in_flight.size(), 1u);
    // Five events of 61 bytes make 305, past the 200 the stream may hold, so it is cut off within
    // this loop.
    for (int i = 2; i <= 6; ++i) hub.deliver("main", sixty + std::to_string(i));
    EXPECT_TRUE(slow->cut_off());
    EXPECT_TRUE(slow->take(0ms).closed);
    hub.deliver("main", sixty + "7");  // after the cut, before the page is back
    // Handing the taken events back puts event 1 in front of the rest; without `in_flight` the
    // page would restart at 2.
    hub.close(slow, in_flight);
    auto back = hub.open({"main"}, false);
    std::vector<std::string> expected;
    for (int i = 1; i <= 7; ++i) expected.push_back("main:" + sixty + std::to_string(i));
    EXPECT_EQ(texts(back->take(0ms)), expected);
}

// Events to every window while the main page's stream is cut off and the other windows have no page, the
// log on as in the program: what the main page missed comes back whole when it reconnects, ahead of what was
// kept for the other windows or logged, and beyond its window's own bound; past the total, the newest of it.
TEST(EventHub, WhatACutOffPageMissedGoesLastAndReachesItWhenItReconnects) {
    // In events of 50 bytes, a window keeps 4, a stream holds 2 and the whole hub 20.
    const EventLimits limits{.per_window_count = 1000, .per_window_bytes = 200, .total_bytes = 1000, .stream_bytes = 100};
    // Pads the number with dots to 50 bytes, so that events differ yet weigh the same: `event(7)`
    // is "7" and 49 dots.
    const auto event = [](int n) {
        std::string text = std::to_string(n);
        text.resize(50, '.');
        return text;
    };
    // Events 1 and 2 are taken for good and 3 is in flight, so 12 events leave 3 to 12 missed, 500
    // bytes. With 30, events 3 to 30 make 1400 bytes, and the newest 1000 are 11 to 30.
    const struct {
        int events;
        int first_back;  // the first event the reconnected page gets; it gets every one after it
    } cases[] = {
        {12, 3},   // all it missed: ten events, more than a window keeps, less than the total
        {30, 11},  // twenty-eight missed: the newest twenty, the whole total
    };
    for (const auto& c : cases) {
        EventHub hub(limits);
        hub.keep_log();
        auto main = hub.open({"main"}, false);
        std::vector<Delivery> in_flight;
        for (int n = 1; n <= c.events; ++n) {
            for (const char* window : {"main", "inline_overlay", "capture_overlay", "image_palette", "voice"})
                hub.deliver(window, event(n));
            // Checked after each round, because the bound must hold while the cut-off happens and
            // not just at the end.
            EXPECT_LE(hub.bytes_held(), limits.total_bytes);
            // The page reads three events and then stops. From event 4 on the queue only grows,
            // and by event 6 it would hold 150 bytes, past its 100.
            if (n <= 3) {
                auto batch = main->take(0ms).deliveries;
                ASSERT_EQ(batch.size(), 1u);
                if (n == 3) in_flight = std::move(batch);  // taken, but its page never wholly got it
            }
        }
        ASSERT_TRUE(main->cut_off()) << c.events;
        hub.close(main, std::move(in_flight));
        EXPECT_LE(hub.bytes_held(), limits.total_bytes);

        auto back = hub.open({"main"}, false);
        std::vector<std::string> expected;
        for (int n = c.first_back; n <= c.events; ++n) expected.push_back("main:" + event(n));
        EXPECT_EQ(texts(back->take(0ms)), expected) << c.events << " events";
    }
}

TEST(EventHub, OneEventIsOneTextForEveryStream) {
    EventHub hub;
    auto a = hub.open({"main"}, false);
    auto b = hub.open({}, true);
    hub.deliver("main", R"({"event":"x"})");
    // Copies the delivery, because the batch it comes from is a temporary that ends with this
    // statement.
    const auto first = a->take(0ms).deliveries.at(0);
    const auto second = b->take(0ms).deliveries.at(0);
    // Compares the pointers, not the texts: both streams share one frame, so more listeners do not
    // mean more copies of a large event.
    EXPECT_EQ(first.frame, second.frame);
    // The event's JSON goes in as an object, not as a quoted string, and the blank line ends the
    // frame.
    EXPECT_EQ(*first.frame, "event: deliver\ndata: {\"window\":\"main\",\"message\":{\"event\":\"x\"}}\n\n");
}

TEST(EventHub, TwentyEventsOfTenMegabytesForPagesNotListeningStayWithinTheBound) {
    // `stoull` skips the blanks after the colon and stops at the unit; the kernel reports
    // kilobytes, hence the 1024. Gives 0 if the line is not found.
    const auto resident = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
        return 0ull;
    };
    const EventLimits limits;
    EventHub hub(limits);
    hub.keep_log();
    const auto before = resident();
    // Offers 20 rounds of 10 MiB to five windows, 1000 MiB in total, with no stream open to take
    // them.
    for (int i = 0; i < 20; ++i)
        for (const char* window : {"main", "inline_overlay", "capture_overlay", "image_palette", "voice"})
            hub.deliver(window, std::string(10u << 20, static_cast<char>('a' + i)));
    for (int i = 0; i < 200; ++i) hub.deliver("main", std::string(1u << 20, 'm'));
    EXPECT_LE(hub.bytes_held(), limits.total_bytes);
    // Resident memory is checked beside `bytes_held` because it also shows copies the hub's own
    // count would miss; 16 MiB is left for the rest of the process.
    EXPECT_LT(resident(), before + limits.total_bytes + (16u << 20));
}

}  // namespace
}  // namespace tavimore::platform::browser
