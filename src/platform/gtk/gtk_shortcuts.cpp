/*
 * Grabs key combinations on the X11 root window and turns the key events into pressed and released
 * calls. Registration and release of grabs go through the event loop, where the X event filter
 * passes key events to on_key. on_key only queues the state change; deliver_loop takes it from the
 * queue on a second thread and runs the handler, so a slow handler does not hold up the event
 * loop. The mutex guards the queue and the stop flag, not the list of grabs.
 */
#include "platform/gtk/gtk_shortcuts.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "platform/gtk/loop_call.h"

namespace tavimore::platform::gtk {

namespace {

// The lock modifiers are left out here, so on_key ignores them when it compares an event's state
// with a grab.
constexpr unsigned kRelevantMods = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
// Caps Lock and Num Lock must not stop a shortcut: each combination is grabbed with and without them.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Longer than any keyboard's auto-repeat delay: a press closer than this to the last one of a key still held
// is the key repeating.
constexpr unsigned long kRepeatGapMs = 1000;

// Installed for a null window, so it sees the X events GDK receives for the whole application.
// Removing an event keeps GTK from handling a shortcut's key as ordinary input.
GdkFilterReturn filter(GdkXEvent* raw, GdkEvent*, gpointer data) {
    auto* event = static_cast<XEvent*>(raw);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    auto* self = static_cast<GtkShortcuts*>(data);
    return self->on_key(event->xkey.keycode, event->xkey.state, event->type == KeyPress, event->xkey.time) ? GDK_FILTER_REMOVE
                                                                                                           : GDK_FILTER_CONTINUE;
}

Display* x_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

}  // namespace

// The thread starts inside the initialiser list. delivery_ is declared last so that the mutex,
// condition and queue it uses exist by then.
GtkShortcuts::GtkShortcuts(EventLoop& loop) : loop_(loop), delivery_([this] { deliver_loop(); }) {}

GtkShortcuts::~GtkShortcuts() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The thread returns as soon as it sees the flag, so events still queued are dropped. A
    // handler already running is waited for by the join.
    wake_.notify_all();
    delivery_.join();
    if (filter_added_) gdk_window_remove_filter(nullptr, filter, this);
}

Result<void> GtkShortcuts::register_shortcut(const Accelerator& accelerator,
                                             std::function<void(ShortcutState)> handler) {
    return call_on_loop<void>(loop_, [&]() -> Result<void> { return grab(accelerator, std::move(handler)); });
}

Result<void> GtkShortcuts::unregister_all() {
    return call_on_loop<void>(loop_, [this]() -> Result<void> {
        ungrab_all();
        return {};
    });
}

Result<void> GtkShortcuts::grab(const Accelerator& accelerator, std::function<void(ShortcutState)> handler) {
    const std::string name = accelerator_text(accelerator);
    Display* display = x_display();
    if (display == nullptr) return fail("global shortcuts need an X11 display");
    auto key = x11_key_of(accelerator);
    if (!key) return fail("no X11 key for " + name);
    const auto keycode = XKeysymToKeycode(display, key->keysym);
    if (keycode == 0) return fail("the keyboard has no key for " + name);
    // X lets one client grab the same combination twice without an error, so a duplicate has to be
    // found here. Keycodes are compared because two key names can lie on one physical key.
    for (const auto& grab : grabs_)
        if (grab->keycode == keycode && grab->key.modifiers == key->modifiers)
            return fail(name + " is already registered");
    if (!filter_added_) {
        gdk_window_add_filter(nullptr, filter, this);
        filter_added_ = true;
    }
    const Window root = DefaultRootWindow(display);
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned lock : kLockVariants)
        XGrabKey(display, keycode, key->modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
    // A refused grab comes back as an asynchronous X error; the round trip brings it in while the
    // trap is still set.
    XSync(display, False);
    if (gdk_x11_display_error_trap_pop(gdk) != 0) {
        gdk_x11_display_error_trap_push(gdk);
        // Some of the four variants may have been granted before one was refused, so all are given
        // back.
        for (unsigned lock : kLockVariants) XUngrabKey(display, keycode, key->modifiers | lock, root);
        XSync(display, False);
        gdk_x11_display_error_trap_pop_ignored(gdk);
        return fail(name + " is already taken by another program");
    }
    grabs_.push_back(std::make_shared<Grab>(Grab{*key, keycode, std::move(handler)}));
    return {};
}

void GtkShortcuts::ungrab_all() {
    Display* display = x_display();
    if (display != nullptr && !grabs_.empty()) {
        const Window root = DefaultRootWindow(display);
        GdkDisplay* gdk = gdk_display_get_default();
        gdk_x11_display_error_trap_push(gdk);
        for (const auto& grab : grabs_)
            for (unsigned lock : kLockVariants)
                XUngrabKey(display, static_cast<int>(grab->keycode), grab->key.modifiers | lock, root);
        XSync(display, False);
        gdk_x11_display_error_trap_pop_ignored(gdk);
    }
    grabs_.clear();
}

bool GtkShortcuts::on_key(unsigned keycode, unsigned state, bool pressed, unsigned long time) {
    for (const auto& grab : grabs_) {
        if (grab->keycode != keycode) continue;
        // The key's release often comes after its modifiers were let go: match it by the key held down.
        if (pressed ? (state & kRelevantMods) != grab->key.modifiers : !grab->down) continue;
        // A key held past the auto-repeat delay presses again and again (its releases are not reported to
        // GTK): one press of the shortcut is one press of the key.
        const bool repeat = pressed && grab->down && time - grab->last_press < kRepeatGapMs;
        // Updated for repeats too, so a long hold keeps counting as one press. After a press at
        // 5000 and repeats at 5500 and 5530, a press at 5560 is swallowed, while one at 6530 or
        // later counts as new even if no release was seen.
        if (pressed) grab->last_press = time;
        if (repeat) return true;
        grab->down = pressed;
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(grab, pressed ? ShortcutState::Pressed : ShortcutState::Released);
        }
        wake_.notify_one();
        return true;
    }
    return false;
}

void GtkShortcuts::deliver_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        // The shared pointer keeps the grab and its handler alive even if ungrab_all clears the
        // list meanwhile.
        auto [grab, state] = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked during the handler, so on_key can go on queueing. Handlers run one at a time,
        // in the order of the events.
        lock.unlock();
        grab->handler(state);
        lock.lock();
    }
}

}  // namespace tavimore::platform::gtk
