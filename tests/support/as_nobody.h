#pragma once
// Runs `attempt` in a child process as the unprivileged user "nobody" when we are root (root may write
// anywhere, so a folder it cannot write is only seen as another user), and answers the text it returned.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tavimore::testing {

template <class Attempt>
std::string text_as_nobody(Attempt attempt) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const std::string text = attempt();
        [[maybe_unused]] auto n = ::write(pipe_fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

}  // namespace tavimore::testing
