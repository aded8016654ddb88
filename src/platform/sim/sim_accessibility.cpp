/*
 * Stands in for the accessibility backend: observers register under increasing ids, and report
 * calls each of them on the caller's thread with a Source wrapped around the test's selection. One
 * mutex guards the observers, the id counter and the count of text reads.
 */
#include "platform/sim/sim_accessibility.h"

#include <vector>

namespace tavimore::platform::sim {

namespace {
class Source final : public SelectionSource {
public:
    Source(const SimSelection& selection, std::function<void()> on_read) : selection_(selection), on_read_(std::move(on_read)) {}
    std::optional<std::uint32_t> process_id() const override { return selection_.process_id; }
    bool is_password() const override { return selection_.password; }
    std::string selected_text(std::size_t max_chars) const override {
        on_read_();
        // Characters are Unicode scalar values: cut at a UTF-8 lead byte.
        std::size_t chars = 0;
        for (std::size_t i = 0; i < selection_.text.size(); ++i) {
            // Continuation bytes have the form 10xxxxxx and are not counted. With "aéb" (61 C3 A9
            // 62) and a limit of 2, the loop stops at index 3 and returns "aé".
            if ((static_cast<unsigned char>(selection_.text[i]) & 0xC0) != 0x80) {
                if (chars == max_chars) return selection_.text.substr(0, i);
                ++chars;
            }
        }
        return selection_.text;
    }

private:
    // Borrowed from the caller of report, so an observer must not keep the source after it
    // returns.
    const SimSelection& selection_;
    std::function<void()> on_read_;
};
}  // namespace

Result<WatchId> SimAccessibility::watch_text_selection(std::function<void(const SelectionSource&)> observer) {
    if (auto injected = failures_.take("watch_text_selection")) return fail(*injected);
    std::lock_guard lock(mutex_);
    auto id = next_id_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SimAccessibility::unwatch(WatchId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

void SimAccessibility::report(const SimSelection& selection) {
    std::vector<std::function<void(const SelectionSource&)>> observers;
    {
        std::lock_guard lock(mutex_);
        // Observers are copied and run without the lock, because reading the text locks the same
        // mutex, as does unwatch. An observer removed during a report may therefore still get it.
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
    }
    const Source source(selection, [this] {
        std::lock_guard lock(mutex_);
        ++text_reads_;
    });
    for (const auto& observer : observers) observer(source);
}

std::size_t SimAccessibility::text_reads() const {
    std::lock_guard lock(mutex_);
    return text_reads_;
}

}  // namespace tavimore::platform::sim
