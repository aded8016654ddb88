#pragma once
// The user's hands on the simulated desktop: the keyboard (held keys, typed and injected keystrokes, which
// reach the window in front) and the left mouse button, both seen by the low-level input hooks.
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/input_hooks.h"
#include "platform/keyboard.h"
#include "platform/sim/sim_failures.h"
#include "platform/sim/sim_foreground.h"

namespace tavimore::platform::sim {

class SimInputHooks final : public InputHooks {
public:
    // now_ms: the desktop's monotonic clock, whose low 32 bits stamp mouse events.
    explicit SimInputHooks(std::function<std::int64_t()> now_ms) : now_ms_(std::move(now_ms)) {}

    Result<WatchId> watch_mouse(std::function<void(const MouseButtonEvent&)> observer) override;
    Result<WatchId> watch_keyboard(std::function<void(const KeyHookEvent&)> observer) override;
    void unwatch(WatchId id) override;

    // ---- the test's side ("watch_mouse", "watch_keyboard" can be made to fail)
    void mouse_down(PhysicalPosition point);
    void mouse_up(PhysicalPosition point);
    void drag(PhysicalPosition from, PhysicalPosition to);
    void click(PhysicalPosition point);
    void deliver_key(const KeyHookEvent& event);
    SimFailures& failures() { return failures_; }

private:
    void deliver_mouse(const MouseButtonEvent& event);

    std::function<std::int64_t()> now_ms_;
    std::mutex mutex_;
    std::map<WatchId, std::function<void(const MouseButtonEvent&)>> mouse_;
    std::map<WatchId, std::function<void(const KeyHookEvent&)>> keyboard_;
    WatchId next_id_ = 1;
    SimFailures failures_;
};

class SimKeyboard final : public Keyboard {
public:
    SimKeyboard(SimForeground& foreground, SimInputHooks& hooks) : foreground_(foreground), hooks_(hooks) {}

    bool is_down(Key key) override;
    std::size_t send(std::span<const KeyEvent> events) override;

    // ---- the test's side
    // The user presses or releases a key (not injected); a Ctrl+C or Ctrl+V reaches the window in front.
    void user_key(Key key, bool up);
    void user_chord(std::initializer_list<Key> keys);  // presses in order, releases in reverse
    // Every injected event, oldest first.
    std::vector<KeyEvent> injected() const;
    void clear_injected();
    // The next send inserts only this many events.
    void limit_next_send(std::size_t inserted);

private:
    void apply(const KeyEvent& event, bool injected);

    SimForeground& foreground_;
    SimInputHooks& hooks_;
    mutable std::mutex mutex_;
    std::set<Key> down_;
    std::vector<KeyEvent> injected_;
    std::optional<std::size_t> limit_;
};

}  // namespace tavimore::platform::sim
