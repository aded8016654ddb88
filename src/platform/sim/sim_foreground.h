#pragma once
// Other applications on the simulated desktop: processes, their top-level windows, which one is in front,
// and in each window a document with a selection that answers Ctrl+C and Ctrl+V as a text editor would.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foreground.h"
#include "platform/sim/sim_clipboard.h"

namespace tavimore::platform::sim {

class SimForeground final : public Foreground {
public:
    explicit SimForeground(SimClipboard& clipboard) : clipboard_(clipboard) {}

    std::optional<NativeWindow> foreground_window() override;
    std::optional<std::uint32_t> window_process_id(NativeWindow window) override;
    std::string window_title(NativeWindow window) override;
    bool window_exists(NativeWindow window) override;
    bool set_foreground(NativeWindow window) override;
    std::vector<NativeWindow> visible_windows() override;
    Result<ForegroundWatchId> watch_foreground(std::function<void(NativeWindow)> observer) override;
    void unwatch_foreground(ForegroundWatchId id) override;
    std::uint32_t own_process_id() override;
    std::optional<std::string> process_image_path(std::uint32_t pid) override;
    std::optional<std::string> process_file_name(std::uint32_t pid) override;

    // ---- the test's side
    // A process with its executable's full path; `elevated` ones refuse the privileged query.
    void add_process(std::uint32_t pid, std::string image_path, bool elevated = false);
    // A visible window of a process, holding a document; it does not come to the front by itself.
    NativeWindow add_window(std::uint32_t pid, std::string title, std::string document = {});
    void close_window(NativeWindow window);
    void set_title(NativeWindow window, std::string title);
    void set_visible(NativeWindow window, bool visible);
    // The user brings a window forward (none: the desktop itself); watchers hear of it.
    void bring_to_front(std::optional<NativeWindow> window);
    // The next `times` set_foreground calls are refused.
    void refuse_set_foreground(int times);
    // The document's text and its selected range [begin, end) in bytes.
    void set_document(NativeWindow window, std::string text, std::size_t begin, std::size_t end);
    // Selects the first occurrence of part in the document (nothing when it does not occur).
    void select(NativeWindow window, std::string_view part);
    std::string document(NativeWindow window) const;
    std::string selection(NativeWindow window) const;
    // What the window in front does with a Ctrl+C or a Ctrl+V that reaches it.
    void copy_in_front();
    void paste_in_front();
    // Texts pasted into windows, oldest first.
    std::vector<std::string> pastes() const;

private:
    struct Window {
        std::uint32_t pid = 0;
        std::string title;
        bool visible = true;
        std::string document;
        std::size_t sel_begin = 0;
        std::size_t sel_end = 0;
    };
    struct Process {
        std::string image_path;
        bool elevated = false;
    };
    void notify(NativeWindow window);
    static std::string selected(const Window& w);

    SimClipboard& clipboard_;
    mutable std::mutex mutex_;
    std::map<NativeWindow, Window> windows_;
    std::vector<NativeWindow> z_order_;  // front first
    std::map<std::uint32_t, Process> processes_;
    std::optional<NativeWindow> front_;
    std::map<ForegroundWatchId, std::function<void(NativeWindow)>> watchers_;
    ForegroundWatchId next_watch_ = 1;
    NativeWindow next_window_ = 0x1000;
    int refusals_ = 0;
    std::uint32_t own_pid_ = 4242;
    std::vector<std::string> pastes_;
};

}  // namespace tavimore::platform::sim
