/*
 * Shows the native file chooser for one command and answers with the chosen path, a list of paths,
 * or null. The payload is checked in full first, so a bad request is rejected before any window
 * work. The dialog is then created and shown on the event loop, and the handler returns without
 * waiting for the user. The responder travels with the posted job and then with the dialog, until
 * the response callback answers it and frees what the dialog needed.
 */
#include "platform/gtk/dialog_plugin.h"

#include <gtk/gtk.h>

#include <variant>

#include "platform/event_loop.h"

namespace tavimore::platform::gtk {

namespace {

// Files a filter lets through: by extension, or by content type (a program has no extension on Linux).
struct Filter {
    std::string name;
    // Held without the leading dot, since the pattern puts "*." before each one.
    std::vector<std::string> extensions;
    std::vector<std::string> mime_types;
};

// A filter's list of texts under key (extensions are required, content types are not); what names one text.
Result<std::vector<std::string>> texts_of(const Json& object, const char* key, bool required, std::string_view what) {
    std::vector<std::string> out;
    auto it = object.find(key);
    // An explicit null is treated like a missing key, here and for the other options.
    const bool absent = it == object.end() || it->is_null();
    if (absent && !required) return out;
    if (absent || !it->is_array())
        return fail(required ? "a dialog filter needs a name and a list of extensions"
                             : "a dialog filter's " + std::string(key) + " must be a list");
    for (const auto& value : *it) {
        if (!value.is_string()) return fail("a dialog filter " + std::string(what) + " must be a string");
        out.push_back(value.get<std::string>());
    }
    return out;
}

// The initial values stand for whatever the caller leaves out.
struct OpenOptions {
    std::string title;
    std::string default_path;
    bool multiple = false;
    bool directory = false;
    std::vector<Filter> filters;
};

Result<OpenOptions> read_options(const std::variant<Json, framework::Bytes>& payload) {
    OpenOptions out;
    const Json* args = std::get_if<Json>(&payload);
    // A binary payload gives a null pointer here and is rejected like any other non-object.
    if (args == nullptr || !args->is_object()) return fail("invalid args for command open: expected an object");
    auto it = args->find("options");
    if (it == args->end() || it->is_null()) return out;
    const Json& options = *it;
    if (!options.is_object()) return fail("invalid args `options` for command open: expected an object");
    // Leaves the target at its default when the key is missing or null; only a value of the wrong
    // type is an error.
    auto text = [&](const char* key, std::string& into) -> Result<void> {
        auto v = options.find(key);
        if (v == options.end() || v->is_null()) return {};
        if (!v->is_string()) return fail(std::string("dialog option ") + key + " must be a string");
        into = v->get<std::string>();
        return {};
    };
    auto flag = [&](const char* key, bool& into) -> Result<void> {
        auto v = options.find(key);
        if (v == options.end() || v->is_null()) return {};
        if (!v->is_boolean()) return fail(std::string("dialog option ") + key + " must be true or false");
        into = v->get<bool>();
        return {};
    };
    // All four reads run, in this order, before the loop looks at them; the first error in the
    // list is the one reported.
    for (auto r : {text("title", out.title), text("defaultPath", out.default_path), flag("multiple", out.multiple),
                   flag("directory", out.directory)})
        if (!r) return fail(r.error());
    if (auto f = options.find("filters"); f != options.end() && !f->is_null()) {
        if (!f->is_array()) return fail("dialog option filters must be a list");
        for (const auto& filter : *f) {
            // For a non-object the iterator is only a placeholder: the next test stops at its
            // first condition and never compares it.
            auto name = filter.is_object() ? filter.find("name") : Json::const_iterator();
            if (!filter.is_object() || name == filter.end() || !name->is_string())
                return fail("a dialog filter needs a name and a list of extensions");
            auto extensions = texts_of(filter, "extensions", true, "extension");
            if (!extensions) return fail(extensions.error());
            auto mime_types = texts_of(filter, "mimeTypes", false, "content type");
            if (!mime_types) return fail(mime_types.error());
            out.filters.push_back({name->get<std::string>(), std::move(*extensions), std::move(*mime_types)});
        }
    }
    return out;
}

// What the response callback needs after the function that showed the dialog has returned.
// Allocated there and deleted in the callback.
struct PendingDialog {
    framework::Responder responder;
    bool multiple = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    // Stays null for every response but accept, so a cancelled dialog resolves with null and is
    // not an error.
    Json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The caller owns both the list and its strings, so each string is freed once copied and
        // the list after the loop.
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        Json paths = Json::array();
        for (GSList* f = files; f != nullptr; f = f->next) {
            paths.push_back(std::string(static_cast<char*>(f->data)));
            g_free(f->data);
        }
        g_slist_free(files);
        // The shape follows the request, not the number chosen: one file /a/b gives ["/a/b"] with
        // multiple set and "/a/b" without.
        if (pending->multiple) answer = paths;
        else if (!paths.empty()) answer = paths.front();
    }
    pending->responder.resolve(answer);
    delete pending;
    // Drops the reference obtained when the dialog was created; nothing may use the dialog after
    // this.
    g_object_unref(dialog);
}

// Must run on the loop thread, as it makes GTK calls. It returns as soon as the dialog is shown,
// so anything needed later has to be in the pending record.
void show_open_dialog(const OpenOptions& options, framework::Responder responder) {
    const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    // No parent window is given, and the null labels leave the button texts to GTK.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title.empty() ? nullptr : options.title.c_str(), nullptr, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    if (!options.default_path.empty()) {
        // An existing folder is opened itself; any other path is taken as a file, to be selected
        // within its folder.
        if (g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
        else
            gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
    }
    for (const auto& [name, extensions, mime_types] : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, name.c_str());
        // An extension png becomes the pattern *.png. A file passes the filter when it matches any
        // one of its patterns or content types.
        for (const auto& ext : extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        for (const auto& type : mime_types) gtk_file_filter_add_mime_type(filter, type.c_str());
        // The chooser takes over the new filter's floating reference, so it is not released here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // Held by a raw pointer because the signal passes only an untyped one; the callback takes
    // ownership.
    auto* pending = new PendingDialog{std::move(responder), options.multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

bool DialogPlugin::handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) {
    if (command != "open") return false;
    auto options = read_options(call.payload);
    if (!options) {
        call.responder.reject(options.error());
        return true;
    }
    // Answered from the loop when the user is done; if the loop has ended the dropped job answers it.
    app.desktop().loop->post([options = std::move(*options), responder = call.responder] {
        // The job holds its own copies of the options and the responder, since the invocation may
        // be gone by the time it runs.
        show_open_dialog(options, responder);
    });
    return true;
}

}  // namespace tavimore::platform::gtk
