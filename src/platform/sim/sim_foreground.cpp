/*
 * Tracks processes and windows behind one mutex, with a front-first stacking list and, apart from
 * it, the window now in front. bring_to_front changes both and then tells the watchers;
 * set_foreground ends in it too, once no refusal is pending and the window is known. Copy and
 * paste act on the document of the window in front and exchange text through the shared clipboard.
 * Observers and clipboard calls run with the mutex released, so they may call back into this
 * class.
 */
#include "platform/sim/sim_foreground.h"

#include <algorithm>

namespace tavimore::platform::sim {

std::optional<NativeWindow> SimForeground::foreground_window() {
    std::lock_guard lock(mutex_);
    return front_;
}

std::optional<std::uint32_t> SimForeground::window_process_id(NativeWindow window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    // A window added with pid 0 answers as if it had no process.
    if (it == windows_.end() || it->second.pid == 0) return std::nullopt;
    return it->second.pid;
}

std::string SimForeground::window_title(NativeWindow window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.title;
}

bool SimForeground::window_exists(NativeWindow window) {
    std::lock_guard lock(mutex_);
    return windows_.contains(window);
}

bool SimForeground::set_foreground(NativeWindow window) {
    {
        std::lock_guard lock(mutex_);
        // A refusal is spent before the window is looked up, so a call for an unknown window uses
        // one up as well.
        if (refusals_ > 0) {
            --refusals_;
            return false;
        }
        if (!windows_.contains(window)) return false;
    }
    // Outside the block above because bring_to_front locks the same non-recursive mutex.
    bring_to_front(window);
    return true;
}

std::vector<NativeWindow> SimForeground::visible_windows() {
    std::lock_guard lock(mutex_);
    std::vector<NativeWindow> out;
    for (auto id : z_order_) {
        const auto& w = windows_.at(id);
        if (w.visible && !w.title.empty()) out.push_back(id);
    }
    return out;
}

Result<ForegroundWatchId> SimForeground::watch_foreground(std::function<void(NativeWindow)> observer) {
    std::lock_guard lock(mutex_);
    auto id = next_watch_++;
    watchers_.emplace(id, std::move(observer));
    return id;
}

void SimForeground::unwatch_foreground(ForegroundWatchId id) {
    std::lock_guard lock(mutex_);
    watchers_.erase(id);
}

std::uint32_t SimForeground::own_process_id() { return own_pid_; }

std::optional<std::string> SimForeground::process_image_path(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    // An elevated process looks the same as an unknown one here; process_file_name still answers
    // for it.
    if (it == processes_.end() || it->second.elevated) return std::nullopt;
    return it->second.image_path;
}

std::optional<std::string> SimForeground::process_file_name(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    const auto& path = it->second.image_path;
    // Both separators count, so "C:\Apps\edit.exe" and "/usr/bin/edit" give "edit.exe" and "edit".
    // A path with neither is returned whole.
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SimForeground::add_process(std::uint32_t pid, std::string image_path, bool elevated) {
    std::lock_guard lock(mutex_);
    processes_[pid] = Process{std::move(image_path), elevated};
}

NativeWindow SimForeground::add_window(std::uint32_t pid, std::string title, std::string document) {
    std::lock_guard lock(mutex_);
    auto id = next_window_++;
    // Read before document is moved from; it places an empty selection, a caret, at the end of the
    // text.
    const auto size = document.size();
    windows_[id] = Window{pid, std::move(title), true, std::move(document), size, size};
    // New windows go to the back of the stacking order, and front_ stays as it was.
    z_order_.push_back(id);
    return id;
}

void SimForeground::close_window(NativeWindow window) {
    std::lock_guard lock(mutex_);
    windows_.erase(window);
    std::erase(z_order_, window);
}

void SimForeground::set_title(NativeWindow window, std::string title) {
    std::lock_guard lock(mutex_);
    if (auto it = windows_.find(window); it != windows_.end()) it->second.title = std::move(title);
}

void SimForeground::set_visible(NativeWindow window, bool visible) {
    std::lock_guard lock(mutex_);
    if (auto it = windows_.find(window); it != windows_.end()) it->second.visible = visible;
}

// With no window, front_ is cleared, and the stacking order and the watchers are left alone.
void SimForeground::bring_to_front(std::optional<NativeWindow> window) {
    {
        std::lock_guard lock(mutex_);
        front_ = window;
        if (!window) return;
        std::erase(z_order_, *window);
        z_order_.insert(z_order_.begin(), *window);
    }
    notify(*window);
}

// Calls copies of the observers without the lock, so one may watch or unwatch during the round. An
// observer removed meanwhile is still called this time, and one added waits for the next change.
void SimForeground::notify(NativeWindow window) {
    std::vector<std::function<void(NativeWindow)>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, observer] : watchers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(window);
}

void SimForeground::refuse_set_foreground(int times) {
    std::lock_guard lock(mutex_);
    refusals_ = times;
}

void SimForeground::set_document(NativeWindow window, std::string text, std::size_t begin, std::size_t end) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Clamped while text still has its length, before the move. For "hello", a range of 3 to 20
    // becomes 3 to 5, and 4 to 2 becomes 2 to 2, which keeps sel_begin <= sel_end <= size.
    end = std::min(end, text.size());
    it->second.document = std::move(text);
    it->second.sel_begin = std::min(begin, end);
    it->second.sel_end = end;
}

void SimForeground::select(NativeWindow window, std::string_view part) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // An empty part is found at 0, so it puts the caret at the start.
    auto at = it->second.document.find(part);
    if (at == std::string::npos) return;
    it->second.sel_begin = at;
    it->second.sel_end = at + part.size();
}

std::string SimForeground::document(NativeWindow window) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.document;
}

// Relies on the range lying inside the document: substr throws if sel_begin is past the end.
// Callers hold the lock.
std::string SimForeground::selected(const Window& w) { return w.document.substr(w.sel_begin, w.sel_end - w.sel_begin); }

std::string SimForeground::selection(NativeWindow window) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : selected(it->second);
}

void SimForeground::copy_in_front() {
    std::string text;
    {
        // The lock covers just the copying of the text. put_text tells the clipboard's watcher,
        // which may ask this class something in turn.
        std::lock_guard lock(mutex_);
        if (!front_) return;
        auto it = windows_.find(*front_);
        if (it == windows_.end()) return;
        text = selected(it->second);
    }
    // Like most editors: nothing selected, nothing copied.
    if (!text.empty()) clipboard_.put_text(text);
}

void SimForeground::paste_in_front() {
    // Read before mutex_ is taken, so no clipboard call is made under our lock.
    auto text = clipboard_.text();
    std::lock_guard lock(mutex_);
    if (!front_ || !text) return;
    auto it = windows_.find(*front_);
    if (it == windows_.end()) return;
    auto& w = it->second;
    // Replaces the selection, or inserts at the caret when it is empty, and leaves the caret after
    // the new text. "hello world" with 6 to 11 selected and "you" pasted becomes "hello you" with
    // the caret at 9.
    w.document.replace(w.sel_begin, w.sel_end - w.sel_begin, *text);
    w.sel_begin = w.sel_end = w.sel_begin + text->size();
    pastes_.push_back(*text);
}

std::vector<std::string> SimForeground::pastes() const {
    std::lock_guard lock(mutex_);
    return pastes_;
}

}  // namespace tavimore::platform::sim
