#include "support/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/eventually.h"

extern char** environ;

namespace tavimore::test {

namespace {

struct Session {
    XSession state;
    std::vector<pid_t> children;
    std::optional<std::optional<std::string>> keyring;  // asked once
    std::filesystem::path keyring_home;

    ~Session() {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        if (!keyring_home.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(keyring_home, ignored);
        }
    }
};

std::mutex g_mutex;

Session& session() {
    static Session s;
    return s;
}

// The program's full path, looked up on PATH before forking (the child may only make async-signal-safe calls).
std::string resolve_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const auto candidate = dirs.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return program;
}

// Spawns argv; fd_in/fd_out become its standard input/output (-1: /dev/null), fd3 its descriptor 3. The child
// is ended with the test process, so a test that crashes or times out leaves no X server or bus behind.
pid_t spawn(const std::vector<std::string>& argv, int fd_in, int fd_out, int fd3, char** env = environ) {
    const std::string program = resolve_program(argv.at(0));
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;  // the parent, or -1
    const int null_in = ::open("/dev/null", O_RDONLY);
    const int null_out = ::open("/dev/null", O_WRONLY);
    ::dup2(fd_in >= 0 ? fd_in : null_in, 0);
    ::dup2(fd_out >= 0 ? fd_out : null_out, 1);
    ::dup2(null_out, 2);
    if (fd3 >= 0) ::dup2(fd3, 3);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the test ended before the signal was armed
    ::execve(program.c_str(), args.data(), env);
    ::_exit(127);
}

std::string read_all(int fd, bool line_only) {
    std::string out;
    char buffer[4096];
    while (true) {
        const auto n = ::read(fd, buffer, line_only ? 1 : sizeof buffer);
        if (n <= 0) break;
        if (line_only && buffer[0] == '\n') break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Starts a helper that writes one line (its display number, its bus address) on descriptor 3.
std::string start_and_read_line(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = spawn(argv, -1, -1, fds[1]);
    ::close(fds[1]);
    std::string line = pid > 0 ? read_all(fds[0], true) : std::string();
    ::close(fds[0]);
    if (pid > 0) session().children.push_back(pid);
    return line;
}

std::optional<std::string> start_keyring(Session& s);

void start_session(Session& s) {
    for (const char* program : {"Xvfb", "openbox", "dbus-daemon"}) {
        if (!on_path(program)) {
            s.state.skip_reason = std::string(program) + " is not installed: desktop tests skipped";
            return;
        }
    }
    auto display = start_and_read_line({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (display.empty()) {
        s.state.skip_reason = "Xvfb did not start";
        return;
    }
    s.state.display = ":" + display;
    ::setenv("DISPLAY", s.state.display.c_str(), 1);
    auto bus = start_and_read_line({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
    if (bus.empty()) {
        s.state.skip_reason = "the session D-Bus did not start";
        return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    // openbox runs its startup command once it manages the screen, so the first window a test opens gets the
    // focus. The command leaves a file: openbox does not hand its descriptors beyond 0 to 2 to the command.
    char pattern[] = "/tmp/tavimore-wm-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        s.state.skip_reason = "no temporary folder for the window manager";
        return;
    }
    const std::filesystem::path ready = std::filesystem::path(pattern) / "ready";
    if (const pid_t wm = spawn({"openbox", "--startup", "touch " + ready.string()}, -1, -1, -1); wm > 0) s.children.push_back(wm);
    const auto deadline = std::chrono::steady_clock::now() + test::kResultWait;
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool managed = std::filesystem::exists(ready);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    if (!managed) {
        s.state.skip_reason = "openbox did not start";
        return;
    }
    s.state.ready = true;
    // At once, so the session bus never starts the user's own keyring on a program's first secret request
    // (that one would prompt, and write into the user's home).
    s.keyring = start_keyring(s);
}

std::optional<std::string> start_keyring(Session& s) {
    if (!on_path("gnome-keyring-daemon")) return "gnome-keyring-daemon is not installed: Secret Service tests skipped";
    char pattern[] = "/tmp/tavimore-keyring-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return "no temporary folder for the keyring";
    s.keyring_home = pattern;
    // Its own data folder, so the user's keyrings are never touched; the login collection is created
    // unlocked with the password on standard input. The daemon forks, answers when ready and ends with the bus.
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) env_text.emplace_back(*e);
    env_text.push_back("XDG_DATA_HOME=" + s.keyring_home.string());
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return "no pipe for the keyring";
    const pid_t pid = spawn({"gnome-keyring-daemon", "--unlock", "--components=secrets"}, in[0], -1, -1, env.data());
    ::close(in[0]);
    (void)::write(in[1], "test", 4);
    ::close(in[1]);
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "gnome-keyring-daemon did not start";
    return std::nullopt;
}

}  // namespace

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        auto colon = dirs.find(':', start);
        auto dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

const XSession& x_session() {
    std::lock_guard lock(g_mutex);
    auto& s = session();
    if (!s.state.ready && s.state.skip_reason.empty()) start_session(s);
    return s.state;
}

std::optional<std::string> keyring_unavailable() {
    const auto& state = x_session();
    if (!state.ready) return state.skip_reason;
    std::lock_guard lock(g_mutex);
    return session().keyring.value_or("the Secret Service was not started");
}

pid_t start_program(std::vector<std::string> argv) {
    const pid_t pid = spawn(argv, -1, -1, -1);
    if (pid > 0) {
        std::lock_guard lock(g_mutex);
        session().children.push_back(pid);
    }
    return pid;
}

void end_program(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::lock_guard lock(g_mutex);
    std::erase(session().children, pid);
}

ProgramRun run_program(std::vector<std::string> argv, std::string_view input, bool keep_output) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    const pid_t pid = spawn(argv, in[0], keep_output ? out[1] : -1, -1);
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty()) (void)::write(in[1], input.data(), input.size());
    ::close(in[1]);
    ProgramRun run;
    run.out = read_all(out[0], false);
    ::close(out[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace tavimore::test
