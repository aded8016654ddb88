/*
 * Assembles the application on a virtual-time desktop and runs its event loop on a second thread,
 * while the test's thread sends it commands and waits for the answers. If assembly yields no
 * application, no thread starts and only the exit code is kept.
 */
#include "support/sim_app.h"

#include <chrono>
#include <future>
#include <stdexcept>

#include "support/eventually.h"

namespace tavimore::testing {

namespace {
constexpr auto kAnswerTimeout = test::kResultWait;
}

SimApp::SimApp(SimAppOptions options)
    : data_dir_(options.data_dir.value_or(temp_.path() / "data")),
      desktop_({.virtual_time = true, .app_data_dir = data_dir_, .web = nullptr}) {
    if (options.before_start) options.before_start(desktop_);
    auto assembled = app::assemble_app(app::Options{}, desktop_.desktop());
    if (!assembled.app) {
        exit_code_ = assembled.exit_code;
        return;
    }
    app_ = std::move(assembled.app);
    loop_ = std::thread([this] { exit_code_ = app_->run(); });
}

SimApp::~SimApp() {
    // Not joinable when start-up failed or wait_exit() already joined, so app_ is not touched
    // after app_ended() has reset it.
    if (loop_.joinable()) {
        app_->handle().exit(0);
        loop_.join();
    }
}

framework::App::Answer SimApp::call(const std::string& command, Json args, const std::string& window) {
    auto answer = app_->invoke(window, command, std::move(args));
    if (answer.wait_for(kAnswerTimeout) != std::future_status::ready)
        throw std::runtime_error("no answer from " + command);
    return answer.get();
}

int SimApp::wait_exit() {
    // The join also makes the loop thread's write of exit_code_ visible here.
    if (loop_.joinable()) loop_.join();
    return exit_code_.value_or(-1);
}

}  // namespace tavimore::testing
