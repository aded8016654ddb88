#pragma once
// Text-selection changes of other programs through AT-SPI: "object:text-selection-changed" events on the
// accessibility bus, spoken to directly over D-Bus (GDBus) on a private connection and a thread of its own,
// so nothing of the GTK host's own accessibility bridge or main loop is touched. The selection's details are
// asked of the sending program only when an observer wants them, each query bounded in time.
#include <gio/gio.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/accessibility.h"
#include "platform/linux/observer_list.h"

namespace tavimore::platform::linux_desktop {

inline constexpr int kAccessibilityCallTimeoutMs = 500;  // a program that has not answered by then counts as failed
// The accessibility bus and its registry are started on demand: on a busy machine (a login) their first answer
// may take seconds, and without it the program would watch no selection for its whole run.
inline constexpr int kAccessibilityStartTimeoutMs = 5000;

class AtspiAccessibility final : public Accessibility {
public:
    // An error when the session has no accessibility bus or its registry refuses the event.
    static Result<std::unique_ptr<AtspiAccessibility>> open();
    ~AtspiAccessibility() override;

    Result<WatchId> watch_text_selection(std::function<void(const SelectionSource&)> observer) override;
    void unwatch(WatchId id) override;

private:
    AtspiAccessibility() = default;
    void run(std::promise<Result<void>>& started);
    static void on_signal(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface, const gchar* signal,
                          GVariant* parameters, gpointer self);

    GDBusConnection* bus_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    guint subscription_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    ObserverList<SelectionSource> observers_;
    WatchId next_id_ = 1;  // under mutex_
};

}  // namespace tavimore::platform::linux_desktop
