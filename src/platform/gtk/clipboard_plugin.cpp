#include "platform/gtk/clipboard_plugin.h"

#include <gtk/gtk.h>

#include "framework/args.h"
#include "platform/gtk/loop_call.h"

namespace tavimore::platform::gtk {

namespace {

// Larger texts are refused rather than copied around the process.
constexpr std::size_t kMaxText = 16u * 1024u * 1024u;

Result<std::string> read_text() {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* text = gtk_clipboard_wait_for_text(clipboard);  // runs the loop until the owner answers
    if (text == nullptr) return fail("clipboard does not contain text");
    std::string out(text);
    g_free(text);
    if (out.size() > kMaxText) return fail("clipboard text is too large");
    return out;
}

Result<void> write_text(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Hand the text to a clipboard manager, where there is one, so it outlives this process.
    gtk_clipboard_store(clipboard);
    return {};
}

}  // namespace

bool ClipboardPlugin::handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) {
    auto& loop = *app.desktop().loop;
    if (command == "read_text") {
        auto text = call_on_loop<std::string>(loop, read_text);
        if (text) call.responder.resolve(*text);
        else call.responder.reject(text.error());
        return true;
    }
    if (command == "write_text") {
        framework::Args args(call.name, call.payload);
        auto text = args.get<std::string>("text");
        if (text.size() > kMaxText) {
            call.responder.reject("clipboard text is too large");
            return true;
        }
        auto done = call_on_loop<void>(loop, [&] { return write_text(text); });
        if (done) call.responder.resolve(nullptr);
        else call.responder.reject(done.error());
        return true;
    }
    return false;
}

}  // namespace tavimore::platform::gtk
