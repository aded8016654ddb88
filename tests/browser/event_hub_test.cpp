#include <gtest/gtest.h>

#include "platform/browser/event_hub.h"

namespace tavimore::platform::browser {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> texts(const EventStream::Batch& batch) {
    std::vector<std::string> out;
    for (const auto& d : batch.deliveries) out.push_back(d.window + ":" + d.event_json);
    return out;
}

TEST(EventHub, KeepsEventsUntilAStreamCoversTheirWindow) {
    EventHub hub;
    hub.deliver("main", "1");
    hub.deliver("voice", "2");
    hub.deliver("main", "3");
    auto voice = hub.open({"voice"}, false);
    EXPECT_EQ(texts(voice->take(0ms)), (std::vector<std::string>{"voice:2"}));
    auto main = hub.open({"main"}, false);
    EXPECT_EQ(texts(main->take(0ms)), (std::vector<std::string>{"main:1", "main:3"}));
    hub.deliver("main", "4");
    EXPECT_EQ(texts(main->take(0ms)), (std::vector<std::string>{"main:4"}));
    EXPECT_TRUE(voice->take(0ms).deliveries.empty());
}

TEST(EventHub, EveryCoveringStreamGetsTheEventAndTheDeskCoversAll) {
    EventHub hub;
    auto page = hub.open({"main"}, false);
    auto desk = hub.open({}, true);
    hub.deliver("main", "a");
    hub.deliver("image_palette", "b");
    EXPECT_EQ(texts(page->take(0ms)), (std::vector<std::string>{"main:a"}));
    EXPECT_EQ(texts(desk->take(0ms)), (std::vector<std::string>{"main:a", "image_palette:b"}));
}

TEST(EventHub, KeepsOnlyTheNewestWhenNobodyListens) {
    EventHub hub(3);
    for (int i = 1; i <= 5; ++i) hub.deliver("main", std::to_string(i));
    auto stream = hub.open({"main"}, false);
    EXPECT_EQ(texts(stream->take(0ms)), (std::vector<std::string>{"main:3", "main:4", "main:5"}));
    EXPECT_EQ(hub.delivered("main"), (std::vector<std::string>{"3", "4", "5"}));
}

TEST(EventHub, WhatAClosedStreamHadNotTakenIsKeptForTheNext) {
    EventHub hub;
    auto gone = hub.open({"main"}, false);
    hub.deliver("main", "x");
    hub.close(gone);
    hub.deliver("main", "y");
    auto next = hub.open({"main"}, false);
    EXPECT_EQ(texts(next->take(0ms)), (std::vector<std::string>{"main:x", "main:y"}));
}

TEST(EventHub, ClosingTheHubEndsWaitingAndLaterStreams) {
    EventHub hub;
    auto stream = hub.open({"main"}, false);
    std::thread closer([&] { hub.close_all(); });
    EXPECT_TRUE(stream->take(std::chrono::hours(1)).closed);
    closer.join();
    EXPECT_TRUE(hub.open({"main"}, false)->take(std::chrono::hours(1)).closed);
}

TEST(EventHub, LogsEveryDeliveryPerWindow) {
    EventHub hub;
    auto stream = hub.open({"main"}, false);
    hub.deliver("main", "a");
    hub.deliver("voice", "b");
    EXPECT_EQ(hub.delivered("main"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(hub.delivered("voice"), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(hub.delivered("capture_overlay").empty());
}

}  // namespace
}  // namespace tavimore::platform::browser
