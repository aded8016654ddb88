/*
 * Builds a modal GTK error dialog, runs it in a nested loop until it is answered, and reduces the
 * answer to whether the repairing action was chosen.
 */
#include "platform/gtk/startup_failure_dialog.h"

#include <gtk/gtk.h>

namespace tavimore::platform::gtk {

bool run_startup_failure_dialog(const StartupFailureDialog& dialog) {
    // The texts go through "%s" so that a percent sign in a path is shown as it is and not read as
    // a format.
    GtkWidget* window = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                               dialog.headline.c_str());
    gtk_window_set_title(GTK_WINDOW(window), dialog.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(window), "%s", dialog.details.c_str());
    // The paths in the details can be copied from the dialog.
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(window));
    GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* it = labels; it != nullptr; it = it->next)
        if (GTK_IS_LABEL(it->data)) gtk_label_set_selectable(GTK_LABEL(it->data), TRUE);
    // Only the list is ours to free; the labels belong to the dialog.
    g_list_free(labels);
    gtk_dialog_add_button(GTK_DIALOG(window), "_Quit", GTK_RESPONSE_CLOSE);
    if (dialog.action) gtk_dialog_add_button(GTK_DIALOG(window), dialog.action->c_str(), GTK_RESPONSE_ACCEPT);
    // Quit is where the focus starts: nothing changes on disk by a stray Enter.
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_CLOSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    const gint answer = gtk_dialog_run(GTK_DIALOG(window));
    // gtk_dialog_run leaves the dialog standing. After the destroy the pending events are run, so
    // that the window leaves the screen even if no main loop follows.
    gtk_widget_destroy(window);
    while (gtk_events_pending()) gtk_main_iteration();
    // Closing the window gives another response than ACCEPT, so it counts as Quit.
    return answer == GTK_RESPONSE_ACCEPT;
}

}  // namespace tavimore::platform::gtk
