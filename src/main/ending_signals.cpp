/*
 * Turns an ending signal into an orderly quit with a time limit. The handler writes the number to
 * a pipe; a detached thread reads it, calls the current quit callback, then waits for a second
 * signal or kMaxQuitTime before ending the process itself. QuitOnSignal supplies that callback for
 * its lifetime, and end_process ends by the signal if one was received.
 */
#include "main/ending_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace tavimore::app {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

int signal_pipe[2] = {-1, -1};
std::atomic<int> received{0};

struct Watcher {
    std::mutex mutex;
    std::function<void()> quit;
    std::function<void()> last_words;
};

Watcher& watcher() {
    static Watcher value;
    return value;
}

// Only what is safe in a signal handler: the number goes down a pipe to the watcher's thread.
extern "C" void on_ending_signal(int signal_number) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    int expected = 0;
    // The first signal is kept: SIGINT followed by SIGTERM still ends as SIGINT.
    received.compare_exchange_strong(expected, signal_number);
    const auto byte = static_cast<unsigned char>(signal_number);
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void end_by(int signal_number) {
    std::fflush(nullptr);
    // Raised again under the default action so that the parent sees a death by signal.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

bool next_signal(int timeout_ms) {
    pollfd wait{signal_pipe[0], POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&wait, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return false;
    unsigned char byte = 0;
    return ::read(signal_pipe[0], &byte, 1) == 1;
}

void watch() {
    while (!next_signal(-1)) {
    }
    std::function<void()> quit;
    {
        std::lock_guard lock(watcher().mutex);
        // Copied so that quit runs unlocked; the QuitOnSignal destructor needs the same mutex.
        quit = watcher().quit;
    }
    if (quit) quit();
    if (next_signal(static_cast<int>(std::chrono::milliseconds(kMaxQuitTime).count())))
        std::fputs("tavimore: a second signal ends the program at once\n", stderr);
    else
        std::fprintf(stderr, "tavimore: the program did not end within %lld s of the signal; ending it now\n",
                     static_cast<long long>(kMaxQuitTime.count()));
    std::function<void()> last_words;
    {
        std::lock_guard lock(watcher().mutex);
        last_words = watcher().last_words;
    }
    if (last_words) last_words();
    end_by(received.load());
}

}  // namespace

Result<void> watch_ending_signals(std::function<void()> last_words) {
    if (signal_pipe[0] >= 0) return fail("the ending signals are already watched");
    if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    watcher().last_words = std::move(last_words);
    // The pipe and last_words are in place before the thread starts; the handlers come last
    // because they write to the pipe.
    std::thread(watch).detach();
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : kEndingSignals) ::sigaction(number, &action, nullptr);
    return {};
}

QuitOnSignal::QuitOnSignal(std::function<void()> quit) {
    {
        std::lock_guard lock(watcher().mutex);
        watcher().quit = quit;
    }
    // Catches a signal that came before quit was stored. One landing between the two steps can
    // call quit both here and on the watcher's thread, so quit must bear that.
    if (received.load() != 0) quit();
}

QuitOnSignal::~QuitOnSignal() {
    std::lock_guard lock(watcher().mutex);
    watcher().quit = nullptr;
}

void end_process(int code) {
    std::fflush(nullptr);
    if (const int signal_number = received.load(); signal_number != 0) end_by(signal_number);
    std::_Exit(code);
}

}  // namespace tavimore::app
