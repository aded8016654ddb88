/*
 * Serves compressed test pages through a real application and gathers what they report into a
 * HostRun. run_host opens the desktop, registers plugins, setup and a command handler, builds,
 * then blocks in run() while the pages call the handler and an optional control thread drives the
 * application. Reports arrive on another thread, so a mutex guards them. The control thread is
 * joined and the application destroyed before the result is returned.
 */
#include "gtk/host_app.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "config/app_config.h"
#include "framework/args.h"
#include "platform/gtk/gtk_desktop.h"

namespace tavimore::test {

namespace {

constexpr std::int64_t kHangGuardMs = 60000;

// Without the variable the path is relative to the working directory. A page that cannot be opened
// reads as an empty string.
std::string read_page(const std::string& name) {
    const char* source = std::getenv("TAVIMORE_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source != nullptr ? source : ".") / "tests/gtk/pages" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> compress(const std::string& data) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
    // size goes in as the buffer's capacity and comes back as the compressed length, which the
    // resize then trims to.
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                          reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data());
    out.resize(size);
    return out;
}

// The test pages, compressed once; the asset set points into this storage.
framework::AssetSet test_pages() {
    static const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"/index.html", compress(read_page("index.html"))},
        {"/test.js", compress(read_page("test.js"))},
    };
    std::vector<framework::AssetSet::Entry> entries;
    for (const auto& [path, bytes] : files) entries.push_back({path, bytes});
    return framework::AssetSet(std::move(entries), {});
}

}  // namespace

std::vector<Json> HostRun::values(std::string_view what, std::string_view label) const {
    std::vector<Json> out;
    for (const auto& r : reports)
        if (r.what == what && r.label == label) out.push_back(r.value);
    return out;
}

std::filesystem::path temp_dir(std::string_view name) {
    auto base = std::filesystem::temp_directory_path() / ("tavimore-" + std::string(name) + "-XXXXXX");
    std::string pattern = base.string();
    // mkdtemp overwrites the X's in place, hence the mutable string. On failure the caller gets an
    // empty path.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

HostRun run_host(const HostScenario& scenario, const std::filesystem::path& data_dir) {
    HostRun run;
    std::mutex mutex;
    auto desktop = platform::gtk::GtkDesktop::open(
        {.app_data_dir = data_dir, .app_id = "app.tavimore.test", .console_to_stderr = true});
    if (!desktop) {
        ADD_FAILURE() << desktop.error();
        return run;
    }
    framework::AppBuilder builder;
    if (scenario.plugins)
        for (auto& plugin : scenario.plugins()) builder.plugin(std::move(plugin));
    builder.setup([&](framework::AppHandle app) -> Result<void> {
        // Set before on_setup, so the guard is already counting when the scenario's own code
        // starts.
        app.desktop().clock->after(kHangGuardMs, [app] { app.exit(99); });
        if (scenario.on_setup) scenario.on_setup(app);
        return {};
    });
    builder.invoke_handler([&](framework::Invocation& call, framework::AppHandle app) {
        framework::Args args(call.name, call.payload);
        if (call.name == "scenario") {
            call.responder.resolve(Json{{"name", scenario.name}, {"params", scenario.params}});
        } else if (call.name == "echo") {
            call.responder.resolve(args.get<std::string>("text"));
        } else if (call.name == "fails") {
            call.responder.reject("it failed on purpose");
        } else if (call.name == "report") {
            // The lock covers only the append, and on_report runs without it. The page is answered
            // first because on_report may exit the application.
            PageReport report{call.window_label, args.get<std::string>("what"), args.get<Json>("value")};
            {
                std::lock_guard lock(mutex);
                run.reports.push_back(report);
            }
            call.responder.resolve(nullptr);
            if (scenario.on_report) scenario.on_report(report, app);
        } else {
            // False marks a command name this handler does not know.
            return false;
        }
        return true;
    });
    auto context = config::build_generated_context(test_pages());
    auto built = builder.build(std::move(context), (*desktop)->desktop());
    if (!built || !built->app) {
        // Either failure leaves exit_code at -1, as run() was never reached.
        ADD_FAILURE() << (built ? "the application did not build" : built.error());
        return run;
    }
    std::thread control;
    if (scenario.control) control = std::thread([&] { scenario.control(*built->app); });
    run.exit_code = built->app->run();
    // The control body uses the application, so it must finish before the reset below. That reset
    // comes while run, mutex and scenario, which the handlers hold by reference, still exist.
    if (control.joinable()) control.join();
    built->app.reset();
    std::lock_guard lock(mutex);
    return run;
}

}  // namespace tavimore::test
