// Glue of the screen-capture and image-palette commands. The three grabs answer from a task of their own.
#include "capture/delivery.h"
#include "capture/grabs.h"
#include "capture/overlay.h"
#include "capture/overlay_monitor.h"
#include "framework/memory.h"
#include "main/glue.h"

namespace tavimore::app {

namespace {

// The grab's pixels and PNG are freed by now; only the reply's text remains.
Reply image_reply(const Result<capture::CapturedImage>& image) {
    // Runs for a failed grab as well as a good one, and before the reply is built. Calling it
    // inside a grab, while the pixel buffers are still held, would have less to give back.
    framework::give_back_free_heap();
    // On success captured_image_json writes the reply; a failed Result passes its error on
    // instead.
    return reply_of(image, capture::captured_image_json);
}

}  // namespace

// Commands whose worker returns nothing answer null_reply, while those that return a Result go
// through reply_of, so that their error reaches the page.
void add_capture_commands(CommandTable& table) {
    table.add("show_capture_overlay_command", CommandKind::Sync, [](Call& call) -> Reply {
        capture::show_capture_overlay_command(call.app());
        return null_reply();
    });
    table.add("show_capture_overlay_from_palette_command", CommandKind::Sync, [](Call& call) -> Reply {
        capture::show_capture_overlay_from_palette_command(call.app());
        return null_reply();
    });
    table.add("capture_overlay_cancel", CommandKind::Sync,
              [](Call& call) -> Reply { return reply_of(capture::capture_overlay_cancel(call.app())); });
    table.add("get_overlay_monitor_info", CommandKind::Sync, [](Call& call) -> Reply {
        // Two steps: overlay_monitor finds the monitor and may fail, then overlay_monitor_info
        // turns the one found into the reply.
        return reply_of(capture::overlay_monitor(call.app()), capture::overlay_monitor_info);
    });
    // The region arrives as four doubles in logical units, so a fraction such as 10.5 reaches
    // grab_region unrounded. All four are decoded before the grab starts, and a bad one means no
    // capture at all.
    table.add("capture_region_grab", CommandKind::Async, [](Call& call) -> Reply {
        const auto x = call.arg<double>("logicalX");
        const auto y = call.arg<double>("logicalY");
        const auto w = call.arg<double>("logicalW");
        const auto h = call.arg<double>("logicalH");
        return image_reply(capture::grab_region(call.app(), x, y, w, h));
    });
    table.add("capture_window_grab", CommandKind::Async,
              [](Call& call) -> Reply { return image_reply(capture::grab_foreground_window(call.app())); });
    table.add("capture_fullscreen_grab", CommandKind::Async,
              [](Call& call) -> Reply { return image_reply(capture::grab_monitor_under_cursor(call.app())); });
    table.add("image_palette_hide", CommandKind::Sync,
              [](Call& call) -> Reply { return reply_of(capture::image_palette_hide(call.app())); });
    table.add("image_palette_resize", CommandKind::Sync, [](Call& call) -> Reply {
        // Width and height are read as unsigned whole numbers, unlike the doubles of the region
        // grab.
        const auto width = call.arg<std::uint32_t>("width");
        const auto height = call.arg<std::uint32_t>("height");
        return reply_of(capture::image_palette_resize(call.app(), width, height));
    });
}

}  // namespace tavimore::app
