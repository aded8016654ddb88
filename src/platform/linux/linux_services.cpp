/*
 * Starts the desktop services and connects them with callbacks. Input events feed the marks, and
 * the marks together with the foreground program decide how a copy is made; before a paste the
 * keyboard asks which keys to send. Each service may be null, so a connection is made only where
 * the services it cannot do without exist.
 */
#include "platform/linux/linux_services.h"

namespace tavimore::platform::linux_desktop {

namespace {
// Turns a failed start into a null pointer and a line in missing, so the remaining services still
// start.
template <class T>
std::unique_ptr<T> take(Result<std::unique_ptr<T>> opened, std::string_view name, std::vector<std::string>& missing) {
    if (opened) return std::move(*opened);
    missing.push_back(std::string(name) + ": " + opened.error());
    return nullptr;
}
}  // namespace

LinuxServices::LinuxServices(const std::string& display_name) {
    clipboard_ = take(X11Clipboard::open(display_name), "clipboard", missing_);
    keyboard_ = take(X11Keyboard::open(display_name), "keyboard", missing_);
    foreground_ = take(X11Foreground::open(display_name), "foreground", missing_);
    input_ = take(X11InputHooks::open(display_name), "input hooks", missing_);
    accessibility_ = take(AtspiAccessibility::open(), "accessibility", missing_);
    if (input_) {
        if (auto id = input_->watch_mouse([this](const MouseButtonEvent& e) { marks_.on_mouse(e); })) watches_.push_back(*id);
        if (auto id = input_->watch_keyboard([this](const KeyHookEvent& e) { marks_.on_key(e); })) watches_.push_back(*id);
    }
    if (keyboard_ && clipboard_) {
        keyboard_->set_before_paste([this] {
            const auto keys = foreground_ ? paste_keys_for(foreground_->front_program_names()) : PasteKeys::ControlV;
            // True only for Shift+Insert, which pastes PRIMARY rather than the clipboard. Without
            // a foreground service the keys are Ctrl+V.
            clipboard_->note_paste_sent(keys == PasteKeys::ShiftInsert);
            return keys;
        });
        keyboard_->set_copy_without_keystroke([this] { return copy_route() == CopyRoute::PrimarySelection && copy_from_primary(); });
    }
}

// The callbacks capture this and must go before the members do: members are destroyed in reverse
// order, so marks_ would go before input_, and foreground_ before keyboard_.
LinuxServices::~LinuxServices() {
    if (input_)
        for (auto id : watches_) input_->unwatch(id);
    if (keyboard_) {
        keyboard_->set_before_paste({});
        keyboard_->set_copy_without_keystroke({});
    }
}

CopyRoute LinuxServices::copy_route() {
    const bool terminal = foreground_ && foreground_->terminal_in_front();
    if (input_) input_->catch_up();  // the key press of a shortcut counts even when it came a moment ago
    return choose_copy_route(terminal, marks_.marks());
}

// Uses clipboard_ unchecked: the callback that leads here is set only when it exists.
bool LinuxServices::copy_from_primary() {
    // What the program's own copy would do: the selected text becomes the clipboard's. Nothing selected,
    // nothing copied.
    if (auto text = clipboard_->read_primary_text()) (void)clipboard_->write_text(*text);
    // True even with nothing selected, so the copy counts as carried out.
    return true;
}

}  // namespace tavimore::platform::linux_desktop
