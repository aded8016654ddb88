// Local clients that try to lock the browser host out, bloat it or stall it, against the real server on
// 127.0.0.1, each beside a good client that must go on being served. The waits are bounds against a hung
// test, never measurements; the figures are printed.
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser_app.h"
#include "oauth/browser_client.h"
#include "platform/browser/event_hub.h"
#include "platform/browser/http_server.h"

namespace tavimore::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::browser::EventLimits;
using platform::browser::HttpServerLimits;

constexpr auto kGenerous = 5s;             // a good call answered later than this has been held up
constexpr std::size_t kSlack = 24u << 20;  // what the process may grow by beside what a bound allows

std::size_t proportional_set_size() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.starts_with("Pss:")) return std::stoull(line.substr(4)) * 1024;
    return 0;
}

void time_out_reads(const BrowserConnection& connection, std::chrono::seconds after) {
    timeval limit{static_cast<time_t>(after.count()), 0};
    ::setsockopt(connection.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// What has arrived on the connection within `wait`, without waiting for more.
std::string read_within(const BrowserConnection& connection, std::chrono::milliseconds wait) {
    std::string got;
    pollfd fd{connection.fd(), POLLIN, 0};
    char buffer[4096];
    while (::poll(&fd, 1, static_cast<int>(wait.count())) > 0) {
        const ssize_t n = ::recv(connection.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
        wait = 0ms;
    }
    return got;
}

// A page's call, made again and again until stopped: every one must be answered, and soon.
class GoodClient {
public:
    explicit GoodClient(const BrowserApp& fixture)
        : thread_([this, &fixture] {
              for (int id = 1, after_stop = 0; after_stop < 2; ++id) {
                  if (stop_) ++after_stop;
                  const auto start = Clock::now();
                  auto reply = fixture.ipc("main", R"({"id":)" + std::to_string(id) + R"(,"cmd":"echo","args":{}})");
                  const auto took = Clock::now() - start;
                  slowest_ = std::max(slowest_, took);
                  ++calls_;
                  if (!reply || reply->status != 200 || reply->body != R"({"id":)" + std::to_string(id) + R"(,"ok":true,"value":{}})")
                      failure_ = reply ? std::to_string(reply->status) + " " + reply->body : "no answer";
                  std::this_thread::sleep_for(20ms);
              }
          }) {}

    // Stops after two more calls, made with everything the test did in place; answers what went wrong ("" for
    // nothing).
    std::string finish(const char* what) {
        stop_ = true;
        thread_.join();
        std::printf("%s: a good call waited at most %lld ms over %d calls\n", what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest_).count()), calls_);
        if (!failure_.empty()) return failure_;
        if (slowest_ > kGenerous) return "a call waited longer than the bound";
        return {};
    }

private:
    std::atomic<bool> stop_{false};
    Clock::duration slowest_{};
    int calls_ = 0;
    std::string failure_;
    std::thread thread_;
};

std::string head_of(BrowserApp& fixture, bool with_token, std::size_t content_length) {
    return "POST /__tavimore/ipc?window=main HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(fixture.host().port()) +
           "\r\n" + (with_token ? "X-Tavimore-Token: " + fixture.host().token() + "\r\n" : std::string()) +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(content_length) + "\r\n\r\n";
}

class HostileClients : public ::testing::TestWithParam<bool> {
protected:
    bool with_token() const { return GetParam(); }
    BrowserApp fixture;
};

INSTANTIATE_TEST_SUITE_P(BrowserHost, HostileClients, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "WithTheToken" : "WithoutTheToken"; });

TEST_P(HostileClients, WholeHeadsThatNeverSendTheirBodyDoNotLockAGoodClientOut) {
    // More than one client may hold: the table is full of connections waiting for a body.
    const std::size_t attackers = HttpServerLimits{}.max_connections_per_client + 88;
    GoodClient good(fixture);
    std::vector<std::unique_ptr<BrowserConnection>> stalled;
    for (std::size_t i = 0; i < attackers; ++i) {
        stalled.push_back(std::make_unique<BrowserConnection>(fixture.host().port()));
        stalled.back()->send(head_of(fixture, with_token(), 1000));  // and never the body
    }
    EXPECT_EQ(good.finish(with_token() ? "stalled bodies with the token" : "stalled bodies without the token"), "");
    // Without the token each is told so at once, before any body.
    if (!with_token()) {
        const std::string answer = read_within(*stalled.back(), 10'000ms);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 401 Unauthorized\r\n")) << answer;
    }
}

TEST_P(HostileClients, UnfinishedLargeBodiesStayWithinTheBodyBudget) {
    const std::size_t body = 15u << 20;  // as large as a screenshot message may be
    const std::size_t budget = HttpServerLimits{}.body_budget;
    const std::size_t attackers = budget / body + 6;  // were every body kept, well past the budget
    const std::string megabyte(1u << 20, 'x');
    const std::size_t before = proportional_set_size();
    GoodClient good(fixture);
    std::vector<std::unique_ptr<BrowserConnection>> attacks;
    for (std::size_t i = 0; i < attackers; ++i) {
        auto& attack = attacks.emplace_back(std::make_unique<BrowserConnection>(fixture.host().port()));
        time_out_reads(*attack, 10s);
        attack->send(head_of(fixture, with_token(), body));
        // All but the last byte; a refused one stops taking them, and the send gives up.
        for (std::size_t left = body - 1; left > 0;) {
            const std::size_t piece = std::min(left, megabyte.size());
            attack->send(std::string_view(megabyte).substr(0, piece));
            left -= piece;
        }
    }
    const std::size_t during = proportional_set_size();
    std::printf("%zu unfinished bodies of %zu MiB %s the token: %lld MiB more PSS (budget %zu MiB)\n", attackers,
                body >> 20, with_token() ? "with" : "without",
                (static_cast<long long>(during) - static_cast<long long>(before)) >> 20, budget >> 20);
    EXPECT_LT(during, before + (with_token() ? budget : 0) + kSlack);
    EXPECT_EQ(good.finish(with_token() ? "large bodies with the token" : "large bodies without the token"), "");
    // One after another: with the token the first that fit wait for their last byte, the rest are refused.
    const std::size_t admitted = with_token() ? budget / body : 0;
    for (std::size_t i = 0; i < attackers; ++i) {
        if (i < admitted) {
            EXPECT_EQ(read_within(*attacks[i], 100ms), "") << "attacker " << i;
            continue;
        }
        const std::string answer = read_within(*attacks[i], 10'000ms);
        EXPECT_TRUE(answer.starts_with(with_token() ? "HTTP/1.1 503 Service Unavailable\r\n" : "HTTP/1.1 401 Unauthorized\r\n"))
            << "attacker " << i << ": " << answer;
    }
}

// The numbers ("n") of the whole frames in a stream's text, as a page reads them; a frame cut short is dropped.
std::vector<int> frame_numbers(const std::string& text) {
    std::vector<int> got;
    constexpr std::string_view kFrame = "event: deliver\ndata: ";
    for (auto at = text.find(kFrame); at != std::string::npos; at = text.find(kFrame, at + 1)) {
        const auto end = text.find("\n\n", at);
        const auto n = text.find("\"n\":", at);
        if (end == std::string::npos || n > end) continue;
        got.push_back(std::stoi(text.substr(n + 4)));
    }
    return got;
}

class SlowStreams : public ::testing::Test {
protected:
    // A page's event stream, open; the caller may never read it. `read`: what came with its opening.
    std::unique_ptr<BrowserConnection> open_stream(std::string_view window, std::string* read = nullptr) {
        auto stream = std::make_unique<BrowserConnection>(fixture.host().port());
        time_out_reads(*stream, 10s);
        stream->send("GET /__tavimore/events?window=" + std::string(window) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                     std::to_string(fixture.host().port()) + "\r\nX-Tavimore-Token: " + fixture.host().token() + "\r\n\r\n");
        std::string opening = stream->read_until(": open");
        EXPECT_NE(opening.find(": open"), std::string::npos);
        if (read != nullptr) *read = std::move(opening);
        return stream;
    }
    // A page's stream opened again, read up to the whole frame numbered `last`.
    std::string reopen_and_read_to(std::string_view window, int last) {
        std::string text;
        auto again = open_stream(window, &text);
        const std::string mark = "\"n\":" + std::to_string(last) + ",";
        if (text.find(mark) == std::string::npos) text += again->read_until(mark);
        while (text.find(mark) != std::string::npos && text.find("\n\n", text.find(mark)) == std::string::npos) {
            const std::string more = read_within(*again, 10'000ms);
            if (more.empty()) break;
            text += more;
        }
        return text;
    }
    BrowserApp fixture;
};

TEST_F(SlowStreams, ALargeEventToStreamsThatNeverReadHoldsNoCallUp) {
    std::vector<std::unique_ptr<BrowserConnection>> streams;
    for (int i = 0; i < 40; ++i) streams.push_back(open_stream("main"));
    const std::string emit = R"({"id":1,"cmd":"plugin:event|emit","args":{"event":"big","payload":")" +
                             std::string(1u << 20, 'e') + "\"}}";
    GoodClient good(fixture);
    auto emitted = std::async(std::launch::async, [&] { return fixture.ipc("main", emit); });
    ASSERT_EQ(emitted.wait_for(kGenerous), std::future_status::ready);
    ASSERT_TRUE(emitted.get());
    EXPECT_EQ(good.finish("a 1 MiB event to 40 streams that never read"), "");
}

TEST_F(SlowStreams, AStreamTooFarBehindIsCutOffAndItsPageGetsTheRestWhenItReconnects) {
    // Past what the sockets hold (a few MiB on loopback) and the stream's own budget.
    const std::size_t event = 512u << 10;
    const int count = static_cast<int>(EventLimits{}.stream_bytes * 3 / event);
    auto stalled = open_stream("voice");
    for (int n = 1; n <= count; ++n)
        fixture.app().emit_to("voice", "chunk", Json{{"n", n}, {"pad", std::string(event, 'p')}});
    // The server ends the stream; what it had written still arrives, then the end.
    const std::string first = stalled->read_all();
    ASSERT_TRUE(first.find("0\r\n\r\n") == std::string::npos) << "the stream ended as if done";
    const std::string second = reopen_and_read_to("voice", count);
    ASSERT_NE(second.find("\"n\":" + std::to_string(count) + ","), std::string::npos)
        << "the page got nothing back (" << first.size() << " bytes before)";

    // As a page reads them, whole frames only: never one twice, never out of order, the last one there.
    // (That none is missing, within what is kept for a window, the hub's own tests show.)
    std::vector<int> got = frame_numbers(first);
    std::ranges::copy(frame_numbers(second), std::back_inserter(got));
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(std::ranges::is_sorted(got) && std::ranges::adjacent_find(got) == got.end());
    EXPECT_EQ(got.front(), 1);
    EXPECT_EQ(got.back(), count);
}

// Events to every window while the main page does not read and no page is open for the other window: the
// main page is cut off, and when it reconnects it gets every event it had not got, although that is more than
// one window keeps, ahead of the copies kept for the window with no page.
TEST_F(SlowStreams, ACutOffPageGetsAllItMissedBeforeWhatIsKeptForWindowsNotOpen) {
    const std::size_t event = 1u << 20;
    const int count = 24;
    static_assert(24 * (1u << 20) < EventLimits{}.total_bytes);
    auto stalled = open_stream("main");
    for (int n = 1; n <= count; ++n) fixture.app().emit("chunk", Json{{"n", n}, {"pad", std::string(event, 'p')}});
    const std::string first = stalled->read_all();
    const std::string second = reopen_and_read_to("main", count);
    std::vector<int> got = frame_numbers(first);
    const auto before = got.size();
    std::ranges::copy(frame_numbers(second), std::back_inserter(got));
    std::vector<int> all(count);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(got, all) << before << " before the cut, " << got.size() - before << " after it";
    std::printf("%zu of %d events of 1 MiB before the cut, %zu after reconnecting\n", before, count, got.size() - before);
}

}  // namespace
}  // namespace tavimore::test
