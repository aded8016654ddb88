/*
 * A restart has two halves: the plugin's handler only sets a shared flag and asks the application
 * to exit, and relaunch_in_place later swaps the program by execv. The process id stays the same
 * across execv, so the old children remain ours, and reap_inherited_children collects them in the
 * new run.
 */
#include "platform/gtk/process_plugin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace tavimore::platform::gtk {

bool ProcessPlugin::handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) {
    if (command != "restart") return false;
    request_->requested = true;
    // The page gets its answer before the exit begins.
    call.responder.resolve(nullptr);
    app.exit(0);
    return true;
}

void reap_inherited_children() {
    // Once the image before is gone, every child is listed under the one thread left, this one.
    std::ifstream listed("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    std::vector<pid_t> children;
    for (pid_t pid = 0; listed >> pid;) children.push_back(pid);
    if (children.empty()) return;
    std::thread([children] {
        // Waiting by pid, not for any child, leaves the exit status of children started later to
        // their own waiters.
        for (pid_t pid : children) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }).detach();
}

std::string relaunch_in_place(const std::filesystem::path& program, const std::vector<std::string>& argv) {
    if (argv.empty()) return "no program to start";
    // The pointers borrow the strings of `argv`, and execv needs the null at the end.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    return std::string("cannot start the program again: ") + std::strerror(errno);
}

}  // namespace tavimore::platform::gtk
