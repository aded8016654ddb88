/*
 * Assembles the application's fixed configuration into one AppContext: identity, windows, content
 * security policy, permitted commands, updater settings, icon and the caller's assets.
 * build_generated_context drives the rest, and app_identity can also be called alone. The window
 * table is made first because the permission set takes its window labels from it. Nothing is
 * cached, so each call builds its values anew.
 */
#include "config/app_config.h"

#include <array>
#include <string_view>

#include "config/brand_icon.h"

namespace tavimore::config {

namespace {

using platform::LogicalSize;
using platform::WindowSpec;

// The pages share index.html and are told apart by the window query value, which need not equal
// the label: "inline_overlay" loads window=overlay and "image_palette" loads window=image-palette.
std::vector<WindowSpec> window_table() {
    // Common starting point for the windows besides main: hidden, frameless and above others. It
    // returns a plain copy, so a caller changes what differs afterwards, as the two overlays do.
    auto secondary = [](std::string label, std::string url, std::string title, double w, double h) {
        WindowSpec s;
        s.label = std::move(label);
        s.url = std::move(url);
        s.title = std::move(title);
        s.size = {w, h};
        s.visible = false;
        s.decorations = false;
        s.transparent = true;
        s.always_on_top = true;
        s.skip_taskbar = true;
        s.shadow = false;
        s.focus = true;
        s.resizable = true;
        return s;
    };
    // Built without the helper, so whatever is not set here, such as decorations or focus, keeps
    // WindowSpec's own defaults.
    WindowSpec main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Bexona Tavimore";
    main.size = {980, 760};
    main.min_size = LogicalSize{760, 560};
    main.visible = true;

    auto overlay = secondary("inline_overlay", "index.html?window=overlay", "Tavimore Inline", 300, 220);
    overlay.focus = false;  // appears without taking the keyboard from the user's application
    overlay.reveal_when_painted = true;
    auto capture = secondary("capture_overlay", "index.html?window=capture", "Tavimore Capture", 800, 600);
    capture.resizable = false;  // the back end sizes it to the monitor it covers
    capture.reveal_when_painted = true;
    capture.covers_screen = true;
    return {main, overlay, capture,
            secondary("image_palette", "index.html?window=image-palette", "Tavimore Image", 340, 390),
            secondary("voice", "index.html?window=voice", "Tavimore Voice", 360, 380)};
}

// Directives in order; the asset and IPC host names are those of our own schemes.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: asset: http://asset.localhost https://asset.localhost; "
    "media-src 'self' blob: asset: http://asset.localhost https://asset.localhost; "
    "font-src 'self' data:; "
    "connect-src 'self' ipc: http://ipc.localhost; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "frame-ancestors 'none'";

// The views point at string literals, which live as long as the program, so a Group never owns or
// outlives its text.
struct Group {
    std::string_view name;
    std::vector<std::string_view> commands;
};

// Windows and commands are gathered independently: a command added for one window is listed for
// the whole set, with nothing here tying it to a label.
framework::PermissionSet permission_set(const std::vector<WindowSpec>& windows) {
    // The size must follow the list: one group too many does not compile, while one too few leaves
    // an empty Group at the end that adds no command.
    const std::array<Group, 15> groups = {{
        {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                 "supports_multiple_windows", "version", "tauri_version"}},
        {"autostart", {"disable", "enable", "is_enabled"}},
        {"clipboard-manager", {"read_text", "write_text"}},
        {"dialog", {"open"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"global-shortcut", {"register", "unregister"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                  "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                  "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                  "set_text", "text"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"}},
        {"process", {"restart"}},
        {"resources", {"close"}},
        {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
                  "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
                  "set_visible"}},
        {"updater", {"status", "check", "download", "download_and_install", "install", "cancel"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                    "hide", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
                    "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible",
                    "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
                    "scene_identifier", "start_dragging", "theme", "title"}},
    }};
    framework::PermissionSet set;
    for (const auto& w : windows) set.windows.insert(w.label);
    // The group name keeps equal command names apart: "set_icon" becomes "plugin:menu|set_icon"
    // and "plugin:tray|set_icon".
    for (const auto& group : groups)
        for (auto command : group.commands)
            set.commands.insert("plugin:" + std::string(group.name) + "|" + std::string(command));
    return set;
}

}  // namespace

// Values are matched by position, so their order must stay that of AppIdentity's members.
framework::AppIdentity app_identity() {
    return {"app.tavimore.desktop", "Bexona Tavimore", app_version(),
            "Bexona Tavimore: AI actions for your clipboard.", "Bexona Studio", "tavimore"};
}

framework::AppContext build_generated_context(framework::AssetSet assets) {
    framework::AppContext ctx;
    ctx.identity = app_identity();
    ctx.windows = window_table();
    // The policy's adjacent literals join into one string, so a directive added before the last
    // needs its own closing "; ".
    ctx.content_security_policy = std::string(kContentSecurityPolicy);
    // Must come after ctx.windows is filled; run earlier, it would find no labels to permit.
    ctx.permissions = permission_set(ctx.windows);
    ctx.updater = updater_settings();
    ctx.assets = std::move(assets);
    ctx.default_icon = brand_icon_32();
    return ctx;
}

}  // namespace tavimore::config
