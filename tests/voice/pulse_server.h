/*
 * Writes a start script, spawns the launcher with an environment of its own, waits for it to exit
 * and reads the daemon's process id from the pid file. Any step that fails returns early and
 * leaves the id unset, so running() has to be checked before address() is of use. The destructor
 * signals the daemon only if an id was read.
 */
#pragma once
// A private PulseAudio server for one test: a sine-wave source as the default input, on a socket in a
// temporary folder. Started daemonised, so it is ready when the launcher returns; ended with the object.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tavimore::voice::testing {

class PulseServer {
public:
    PulseServer() {
        const auto dir = temp_.path();
        // The unnamed stream is closed at the end of this statement, so the script is complete
        // before the server reads it.
        std::ofstream(dir / "script.pa") << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << (dir / "native").string()
                                         << "\nload-module module-sine-source source_name=tavimore_sine rate=16000 frequency=440\n"
                                         << "set-default-source tavimore_sine\n";
        // This replaces the inherited environment entirely, which keeps the home, runtime and pid
        // paths inside the temporary folder.
        std::vector<std::string> env = {"HOME=" + dir.string(), "XDG_RUNTIME_DIR=" + dir.string(),
                                        "PULSE_RUNTIME_PATH=" + (dir / "run").string(), "PATH=/usr/bin:/bin"};
        std::vector<std::string> argv = {"pulseaudio", "-n", "-F", (dir / "script.pa").string(), "--daemonize=yes",
                                         "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=syslog"};
        // These pointers lead into the strings of argv and env, which must stay unchanged until
        // the spawn. Both arrays need a closing null.
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        args.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t launcher = -1;
        if (posix_spawnp(&launcher, "pulseaudio", nullptr, nullptr, args.data(), envp.data()) != 0) return;
        int status = 0;
        if (::waitpid(launcher, &status, 0) != launcher || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
        std::ifstream pid_file(dir / "run" / "pid");
        pid_t pid = 0;
        // A zero or negative id would make kill signal a whole process group, so such a value is
        // not kept.
        if (pid_file >> pid && pid > 0) daemon_ = pid;
    }
    ~PulseServer() {
        if (daemon_) ::kill(*daemon_, SIGTERM);
    }
    // A copy would signal the same daemon a second time.
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool running() const { return daemon_.has_value(); }
    std::string address() const { return "unix:" + (temp_.path() / "native").string(); }

private:
    tavimore::testing::TempDir temp_;
    std::optional<pid_t> daemon_;
};

}  // namespace tavimore::voice::testing
