#include "platform/gtk/gtk_event_loop.h"

#include <glib.h>

namespace tavimore::platform::gtk {

GtkEventLoop::GtkEventLoop() : main_loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkEventLoop::~GtkEventLoop() { g_main_loop_unref(main_loop_); }

void GtkEventLoop::schedule_locked() {
    if (scheduled_) return;
    scheduled_ = true;
    // Default priority: window work is not starved by redraws or by WebKit's idle work.
    source_id_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::drain, this, nullptr);
}

void GtkEventLoop::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // dropped: fn is destroyed here, on return
    queue_.push_back(std::move(fn));
    schedule_locked();
}

int GtkEventLoop::drain(void* raw) {
    auto* self = static_cast<GtkEventLoop*>(raw);
    std::unique_lock lock(self->mutex_);
    // Only the jobs queued so far: a job that posts again yields to GTK's own events first.
    auto batch = self->queue_.size();
    while (batch-- > 0 && !self->queue_.empty() && self->quit_after_ != 0) {
        auto job = std::move(self->queue_.front());
        self->queue_.pop_front();
        if (self->quit_after_) --*self->quit_after_;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
    // After a quit only the jobs queued before it run; later ones are dropped when run() ends.
    if (self->quit_after_ == 0) {
        g_main_loop_quit(self->main_loop_);
    } else if (!self->queue_.empty()) {
        return G_SOURCE_CONTINUE;
    }
    self->scheduled_ = false;
    return G_SOURCE_REMOVE;
}

int GtkEventLoop::run() {
    {
        std::lock_guard lock(mutex_);
        loop_thread_ = std::this_thread::get_id();
    }
    g_main_loop_run(main_loop_);
    std::deque<std::function<void()>> dropped;
    int code;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        loop_thread_ = {};
        dropped.swap(queue_);
        code = exit_code_.value_or(0);
        if (scheduled_) g_source_remove(source_id_);
        scheduled_ = false;
    }
    dropped.clear();  // outside the lock: destroying a job may post
    return code;
}

void GtkEventLoop::quit(int code) {
    std::lock_guard lock(mutex_);
    if (exit_code_) return;
    exit_code_ = code;
    quit_after_ = queue_.size();
    // The loop ends once the jobs queued before this have run.
    if (!stopped_) schedule_locked();
}

bool GtkEventLoop::on_loop_thread() const {
    std::lock_guard lock(mutex_);
    return loop_thread_ == std::this_thread::get_id();
}

}  // namespace tavimore::platform::gtk
