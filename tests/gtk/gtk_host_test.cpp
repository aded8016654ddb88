// The GTK host on a real X server (Xvfb + openbox): windows from the table, pages from the custom scheme
// under the security policy, the bridge both ways, shared persistent web storage, refused navigation.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "gtk/host_app.h"
#include "support/fake_http_server.h"
#include "support/x_session.h"

extern char** environ;

namespace tavimore::test {
namespace {

const std::vector<std::string> kLabels = {"capture_overlay", "image_palette", "inline_overlay", "main", "voice"};

TEST(GtkHost, WindowsFollowTheTableAndOnlyMainIsShown) {
    TAVIMORE_REQUIRE_X_SESSION();
    struct Seen {
        bool main_visible = false;
        std::vector<std::string> hidden;
        platform::PhysicalSize main_size;
        bool overlay_on_top = false;
    } seen;
    HostScenario scenario{.name = "bridge"};
    scenario.on_report = [&](const PageReport& report, framework::AppHandle app) {
        if (report.what != "listening") return;
        (void)app.run_on_loop([&] {
            auto& windows = *app.desktop().windows;
            seen.main_visible = windows.is_visible("main").value_or(false);
            for (const auto& label : kLabels)
                if (label != "main" && !windows.is_visible(label).value_or(true)) seen.hidden.push_back(label);
            seen.main_size = windows.inner_size("main").value_or(platform::PhysicalSize{});
            seen.overlay_on_top = windows.is_always_on_top("inline_overlay").value_or(false);
        });
        app.exit(0);
    };
    auto run = run_host(scenario, temp_dir("gtk-windows"));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(seen.main_visible);
    EXPECT_EQ(seen.hidden, (std::vector<std::string>{"capture_overlay", "image_palette", "inline_overlay", "voice"}));
    EXPECT_EQ(seen.main_size, (platform::PhysicalSize{980, 760}));
    EXPECT_TRUE(seen.overlay_on_top);
}

TEST(GtkHost, CommandsAndEventsRoundTripThroughTheBridge) {
    TAVIMORE_REQUIRE_X_SESSION();
    HostScenario scenario{.name = "bridge"};
    // Sent while the pages are still loading: kept and delivered once main's page has loaded.
    scenario.on_setup = [](framework::AppHandle app) { app.emit_to("main", "early", Json{{"n", 1}}); };
    // Hidden windows load their pages only once main is painted, so their labels may come after main has
    // answered the ping: the run is complete when every page has said its label and main has answered.
    std::atomic<std::size_t> awaited{kLabels.size() + 1};
    scenario.on_report = [&](const PageReport& report, framework::AppHandle app) {
        if (report.what == "listening") app.emit_to("main", "ping", Json{{"text", "pong \" </script> ${x}"}});
        if ((report.what == "label" || report.what == "ping") && --awaited == 0) app.exit(0);
    };
    auto run = run_host(scenario, temp_dir("gtk-bridge"));
    ASSERT_EQ(run.exit_code, 0);
    // Each page is told its own window: the label comes from the view the message arrived on.
    for (const auto& label : kLabels) EXPECT_EQ(run.values("label", label), (std::vector<Json>{Json(label)})) << label;
    EXPECT_EQ(run.values("echo"), (std::vector<Json>{Json("quote \" back \\ </script> ${x} \u2028 é ✓")}));
    EXPECT_EQ(run.values("fails"), std::vector<Json>{Json("it failed on purpose")});
    EXPECT_EQ(run.values("acl"), std::vector<Json>{Json("Command plugin:window|show not allowed by ACL")});
    EXPECT_EQ(run.values("early"), (std::vector<Json>{Json{{"n", 1}}})) << [&] {
        std::string all;
        for (const auto& r : run.reports) all += r.label + ":" + r.what + " ";
        return all;
    }();
    EXPECT_EQ(run.values("ping"), (std::vector<Json>{Json{{"text", "pong \" </script> ${x}"}}}));
    EXPECT_TRUE(run.values("page-error").empty());
}

// The hidden windows' pages load once main's is painted; an event sent before then waits, and the window
// answers when it is first shown.
TEST(GtkHost, AHiddenWindowLoadsAfterMainIsPaintedAndWorksWhenFirstShown) {
    TAVIMORE_REQUIRE_X_SESSION();
    HostScenario scenario{.name = "late"};
    scenario.on_setup = [](framework::AppHandle app) { app.emit_to("voice", "early", Json{{"n", 2}}); };
    scenario.on_report = [&](const PageReport& report, framework::AppHandle app) {
        if (report.label == "voice" && report.what == "started-at") {
            (void)app.run_on_loop([&] { (void)app.desktop().windows->show("voice"); });
            app.emit_to("voice", "ping", nullptr);
        }
        if (report.label == "voice" && report.what == "ping") app.exit(0);
    };
    auto run = run_host(scenario, temp_dir("gtk-late"));
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.values("early", "voice"), (std::vector<Json>{Json{{"n", 2}}}));
    ASSERT_EQ(run.values("ready-at").size(), 1u);
    ASSERT_EQ(run.values("started-at", "voice").size(), 1u);
    EXPECT_GT(run.values("started-at", "voice")[0].get<double>(), run.values("ready-at")[0].get<double>());
    EXPECT_EQ(run.values("ping", "voice"), (std::vector<Json>{Json("voice")}));
}

TEST(GtkHost, SecurityPolicyBlocksInlineScriptsAndEval) {
    TAVIMORE_REQUIRE_X_SESSION();
    HostScenario scenario{.name = "csp"};
    scenario.on_report = [](const PageReport& report, framework::AppHandle app) {
        if (report.what == "csp" || report.what == "page-error") app.exit(0);
    };
    auto run = run_host(scenario, temp_dir("gtk-csp"));
    ASSERT_EQ(run.exit_code, 0);
    auto csp = run.values("csp");
    ASSERT_EQ(csp.size(), 1u) << Json(run.values("page-error")).dump();
    EXPECT_EQ(csp[0]["pageInline"], false);   // the page's own inline script did not run
    EXPECT_EQ(csp[0]["insertedRan"], false);  // nor one inserted at run time
    EXPECT_EQ(csp[0]["evalBlocked"], true);
    EXPECT_TRUE(csp[0]["header"].get<std::string>().starts_with("default-src 'self'; script-src 'self'"));
}

TEST(GtkHost, NavigationToAnOutsideAddressIsRefused) {
    TAVIMORE_REQUIRE_X_SESSION();
    FakeHttpServer outside;
    outside.script("GET", "/page", Reply{200, "<p>outside</p>", "text/html"});
    outside.script("GET", "/popup", Reply{200, "<p>outside</p>", "text/html"});
    HostScenario scenario{.name = "navigation", .params = Json{{"url", outside.url()}}};
    scenario.on_report = [](const PageReport& report, framework::AppHandle app) {
        // The page answers after its navigation was decided: it is still our page, so it was refused.
        if (report.what == "navigated") app.emit_to("main", "ping", nullptr);
        if (report.what == "still-here" || report.what == "page-error") app.exit(0);
    };
    auto run = run_host(scenario, temp_dir("gtk-navigation"));
    ASSERT_EQ(run.exit_code, 0);
    auto navigated = run.values("navigated");
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated[0]["opened"], false);  // no new window either
    EXPECT_EQ(run.values("still-here"), std::vector<Json>{Json("tavimore://app/index.html")});
    EXPECT_EQ(outside.request_count(), 0u);
}

TEST(GtkHost, TheEndClosesThePagesAndWaitsForAStalledOneOnlyABoundedTime) {
    TAVIMORE_REQUIRE_X_SESSION();
    HostScenario scenario{.name = "closing"};
    std::atomic<int> listening{0};
    scenario.on_report = [&](const PageReport& report, framework::AppHandle app) {
        if (report.what == "listening" && ++listening == 2) app.exit(0);
    };
    const auto started = std::chrono::steady_clock::now();
    auto run = run_host(scenario, temp_dir("gtk-closing"));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.values("closing"), std::vector<Json>{Json("main")});
    // Ended long before the stalled page would have let go (ten minutes).
    EXPECT_LT(took, std::chrono::minutes(5));
}

HostRun run_storage(const std::filesystem::path& dir, const std::string& token) {
    HostScenario scenario{.name = "storage", .params = Json{{"token", token}}};
    std::atomic<int> ready{0};
    scenario.on_report = [&](const PageReport& report, framework::AppHandle app) {
        // Both the writer (main) and the reader (voice) must be there before the read is asked for.
        if (report.what == "written" || report.what == "listening") {
            if (++ready == 2) app.emit_to("voice", "read", nullptr);
        }
        if (report.what == "voice-read") app.exit(0);
    };
    return run_host(scenario, dir);
}

// One run of the storage scenario in a process of its own (with an X session of its own), driven by its
// parent test below.
TEST(GtkHostStorageChild, Run) {
    const char* dir = std::getenv("TAVIMORE_TEST_STORAGE_DIR");
    const char* token = std::getenv("TAVIMORE_TEST_STORAGE_TOKEN");
    const char* before = std::getenv("TAVIMORE_TEST_STORAGE_BEFORE");
    if (dir == nullptr || token == nullptr) GTEST_SKIP() << "run by GtkHost.WebStorageIsSharedAndSurvivesRestart";
    TAVIMORE_REQUIRE_X_SESSION();
    auto run = run_storage(dir, token);
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.values("before"), std::vector<Json>{before != nullptr ? Json(before) : Json(nullptr)});
    EXPECT_EQ(run.values("voice-read", "voice"), std::vector<Json>{Json(token)});
}

int run_child(const std::filesystem::path& dir, const std::string& token, const char* before) {
    std::vector<std::string> env_text = {"TAVIMORE_TEST_STORAGE_DIR=" + dir.string(),
                                         "TAVIMORE_TEST_STORAGE_TOKEN=" + token};
    if (before != nullptr) env_text.push_back(std::string("TAVIMORE_TEST_STORAGE_BEFORE=") + before);
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=GtkHostStorageChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GtkHost, WebStorageIsSharedAndSurvivesRestart) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto dir = temp_dir("gtk-storage");
    // First process: nothing stored yet; main writes, voice reads it.
    EXPECT_EQ(run_child(dir, "first", nullptr), 0);
    // Second process on the same folder: main finds the first run's value.
    EXPECT_EQ(run_child(dir, "second", "first"), 0);
}

}  // namespace
}  // namespace tavimore::test
