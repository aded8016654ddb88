#include "main/temporary_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace tavimore::app {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

int signal_pipe[2] = {-1, -1};
std::filesystem::path folder_to_remove;  // set before the thread that reads it starts

// Only what is safe in a signal handler: the number goes down a pipe to the thread that cleans up.
extern "C" void on_ending_signal(int signal_number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

void remove_on_signal() {
    unsigned char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) != 1) {
        if (errno != EINTR) return;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_to_remove, ec);
    std::signal(byte, SIG_DFL);
    std::raise(byte);
}

Result<void> watch_signals() {
    if (signal_pipe[0] >= 0) return {};
    if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    std::thread(remove_on_signal).detach();
    struct sigaction action{};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int number : kEndingSignals) ::sigaction(number, &action, nullptr);
    return {};
}

}  // namespace

Result<std::unique_ptr<TemporaryFolder>> TemporaryFolder::create(std::string_view prefix) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) return fail("no temporary folder: " + ec.message());
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail("cannot create " + pattern + ": " + std::strerror(errno));
    std::unique_ptr<TemporaryFolder> folder(new TemporaryFolder(pattern));
    folder_to_remove = folder->path_;
    if (auto watching = watch_signals(); !watching) return fail(watching.error());
    return folder;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tavimore::app
