/*
 * Gives each data folder a Unix socket through which a later launch passes its arguments to the
 * running instance. A client sends one line of JSON with args and cwd and waits for ok. initialize
 * first tries this as a client; when nobody takes the launch, it binds the socket and starts a
 * thread in serve. shutdown wakes that thread through stop_pipe_ and joins it before closing what
 * it polls.
 */
#include "main/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/json_reader.h"

namespace tavimore::app {

namespace {

constexpr std::size_t kMaxMessage = 64 * 1024;
// Applies to each wait for more bytes, not to the whole message.
constexpr int kPeerTimeoutMs = 3000;

std::string os_error(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

Result<sockaddr_un> address_of(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The equal case is refused too, because the closing zero needs a byte: with Linux's 108-byte
    // sun_path the longest path is 107.
    if (text.size() >= sizeof addr.sun_path) return fail("socket path too long: " + text);
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return addr;
}

// A private folder of ours: created 0700, and refused when it is someone else's or open to others.
Result<void> ensure_private_dir(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error("mkdir " + dir.string()));
    struct stat st{};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused as not a
    // directory. The mode test allows the owner's bits only: 0750 & 077 leaves 050 and fails.
    if (::lstat(dir.c_str(), &st) != 0) return fail(os_error("stat " + dir.string()));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return fail(dir.string() + " is not a private folder of this user");
    return {};
}

// Reads up to the first newline and drops anything after it, so a connection carries one message.
// A timeout, a closed peer or a message over the limit answers false.
bool read_line(int fd, std::string& out) {
    char buf[4096];
    while (out.size() < kMaxMessage) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPeerTimeoutMs) <= 0) return false;
        auto n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
        if (auto nl = out.find('\n'); nl != std::string::npos) {
            out.resize(nl);
            return true;
        }
    }
    return false;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error here instead of a SIGPIPE that could end the process.
        auto n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// Client and server both get the path here, so they meet only if they see the same data folder and
// XDG_RUNTIME_DIR.
Result<std::filesystem::path> SingleInstancePlugin::socket_path_for(const std::filesystem::path& data_dir) {
    std::filesystem::path base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        base = std::filesystem::path(runtime) / "app.tavimore.desktop";
    } else {
        base = std::filesystem::path("/tmp") / ("app.tavimore.desktop-" + std::to_string(::getuid()));
    }
    if (auto ok = ensure_private_dir(base); !ok) return fail(ok.error());
    // FNV-1a of the data folder, so each data folder has its own instance.
    std::uint64_t hash = 1469598103934665603ULL;
    // The path is made absolute and normal first, so /a/./b and /a/b give the same socket.
    for (char c : std::filesystem::absolute(data_dir).lexically_normal().string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char name[40];
    std::snprintf(name, sizeof name, "instance-%016llx.sock", static_cast<unsigned long long>(hash));
    return base / name;
}

SingleInstancePlugin::SingleInstancePlugin(std::filesystem::path socket_path, std::vector<std::string> args,
                                           OnSecondInstance callback)
    : socket_path_(std::move(socket_path)), args_(std::move(args)), callback_(std::move(callback)) {}

void SingleInstancePlugin::shutdown() {
    // The byte must go out before the join, since serve waits in poll without a timeout.
    if (stop_pipe_[1] >= 0) (void)!::write(stop_pipe_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    // listen_fd_ is set only when listen succeeds, so a process that handed over does not remove
    // the running instance's socket file.
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(socket_path_.c_str());
        listen_fd_ = -1;
    }
    for (int& fd : stop_pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// Any failure answers false, which callers take as nobody running. Only a reply of ok counts as
// handed over.
bool hand_over_to_running(const std::filesystem::path& socket_path, const std::vector<std::string>& args) {
    auto addr = address_of(socket_path);
    if (!addr) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool handed = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&*addr), sizeof *addr) == 0) {
        std::error_code ec;
        Json message = {{"args", args}, {"cwd", std::filesystem::current_path(ec).string()}};
        std::string reply;
        handed = write_all(fd, to_json_text(message) + "\n") && read_line(fd, reply) && reply == "ok";
    }
    ::close(fd);
    return handed;
}

Result<void> SingleInstancePlugin::listen() {
    auto addr = address_of(socket_path_);
    if (!addr) return fail(addr.error());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_error("socket"));
    // Nobody answered on the path, so a file there is left over from an instance that ended.
    ::unlink(socket_path_.c_str());
    // The mask makes bind create the socket file for its owner only. It belongs to the whole
    // process, so it is put back at once.
    const mode_t old_mask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&*addr), sizeof *addr);
    ::umask(old_mask);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        // The text is made before close, which may change errno.
        auto error = os_error("bind " + socket_path_.string());
        ::close(fd);
        return fail(error);
    }
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        ::close(fd);
        return fail(os_error("pipe"));
    }
    listen_fd_ = fd;
    return {};
}

Result<bool> SingleInstancePlugin::initialize(framework::AppHandle app) {
    // Must come before listen, which unlinks the path and would cut a running instance off from
    // later launches.
    if (hand_over_to_running(socket_path_, args_)) return false;
    if (auto ok = listen(); !ok) {
        // Without the socket the program still works; it only cannot hand over.
        std::fprintf(stderr, "single instance unavailable: %s\n", ok.error().c_str());
        return true;
    }
    // The thread uses this object, so shutdown has to join it before the object goes.
    thread_ = std::thread([this, app] { serve(app); });
    return true;
}

void SingleInstancePlugin::serve(framework::AppHandle app) {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before accept, so a stop wins over a waiting peer.
        if (fds[1].revents != 0) return;
        int peer = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        ucred cred{};
        socklen_t len = sizeof cred;
        std::string line;
        // The kernel supplies the peer's user id; another user's connection is closed without an
        // answer.
        const bool same_user = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
        if (same_user && read_line(peer, line)) {
            // Unreadable JSON becomes null, fails the object test and gets no ok.
            Json message = read_json(line).value_or(Json(nullptr));
            std::vector<std::string> args;
            std::string cwd;
            if (message.is_object()) {
                if (auto a = message.find("args"); a != message.end() && a->is_array())
                    for (const auto& item : *a)
                        if (item.is_string()) args.push_back(item.get<std::string>());
                if (auto c = message.find("cwd"); c != message.end() && c->is_string()) cwd = c->get<std::string>();
                (void)app.run_on_loop([&] { callback_(app, args, cwd); });
                // Sent after run_on_loop, whose lambda borrows args and cwd and so must be
                // finished with them before this block ends.
                write_all(peer, "ok\n");
            }
        }
        ::close(peer);
    }
}

}  // namespace tavimore::app
