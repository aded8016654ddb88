// The Linux desktop services against real programs on a private X session: xclip on the other side of the
// clipboard, xdotool for the user's hands, xterm as the window in front, secret-tool on the Secret Service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include "clipboard/snapshot.h"
#include "image/png.h"
#include "linux/mousepad.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/secret_credentials.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_foreground.h"
#include "platform/linux/x11_input_hooks.h"
#include "platform/linux/x11_keyboard.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

#include <X11/Xlib.h>  // after gtest: its macros clash with gtest's names

namespace tavimore::platform::linux_desktop {
namespace {

using test::eventually;
using test::run_program;

// Drives the desktop services from outside and checks both directions: what other programs do must
// show up in the service, and what the service writes must be readable by them. Fixture tests get
// their own X11Clipboard; the accessibility and keyring tests check the session themselves. Other
// programs act in their own time, so tests poll for a state instead of assuming it, and observers
// collect events under a mutex that the test also takes to read them. Keyring calls that may block
// on a prompt run on detached threads, with stores that outlive them. Tests skip when a program or
// service they need is absent.
std::string xclip_out(std::string_view target = "UTF8_STRING") {
    return run_program({"xclip", "-selection", "clipboard", "-t", std::string(target), "-o"}).out;
}

// Gives each test an open clipboard service and a way to let xclip copy something.
class LinuxDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        TAVIMORE_REQUIRE_X_SESSION();
        // A skip or a failed assertion in SetUp keeps the test body from running, so bodies may
        // use clipboard_ without a null check.
        for (const char* program : {"xclip", "xdotool"})
            if (!test::on_path(program)) GTEST_SKIP() << program << " is not installed: desktop tests skipped";
        auto opened = X11Clipboard::open();
        ASSERT_TRUE(opened) << opened.error();
        clipboard_ = std::move(*opened);
    }
    // xclip takes the clipboard in a child it leaves behind, after its own exit: wait for the owner change.
    void xclip_in(std::string_view text, std::string_view target = "UTF8_STRING", std::string_view selection = "clipboard") {
        // Has to be read before xclip starts: read later, it could already include the change, and
        // the wait below would see no difference.
        const auto before = clipboard_->sequence_number();
        ASSERT_EQ(run_program({"xclip", "-selection", std::string(selection), "-t", std::string(target), "-i"}, text, false).status, 0);
        // The wait relies on the clipboard's sequence number, so it is made for that selection
        // only. A caller that fills another one has to poll for the result itself.
        if (selection == "clipboard") {
            ASSERT_TRUE(eventually([&] { return clipboard_->sequence_number() != before; }));
        }
    }
    std::unique_ptr<X11Clipboard> clipboard_;
};

TEST_F(LinuxDesktop, TextCopiedWithXclipIsReadWithTheApplicationInFront) {
    if (!test::on_path("xterm")) GTEST_SKIP() << "xterm is not installed";
    auto foreground = X11Foreground::open();
    ASSERT_TRUE(foreground);
    const auto xterm = test::start_program({"xterm", "-title", "copy source"});
    // Starting the program does not mean its window is up and in front. The title identifies this
    // xterm, and front is tested before it is dereferenced because there may be no front window
    // yet.
    ASSERT_TRUE(eventually([&] {
        auto front = (*foreground)->foreground_window();
        return front && (*foreground)->window_title(*front) == "copy source";
    }));
    // The three escaped bytes are the UTF-8 form of an arrow, a character Latin-1 lacks, so the
    // text survives only if it is handled as UTF-8 all the way.
    xclip_in("copied in xterm \xE2\x86\x92 ok");

    EXPECT_EQ(clipboard_->read_text(), "copied in xterm \xE2\x86\x92 ok");
    // Asked again after the copy: xclip now owns the clipboard, but the window in front must still
    // be the xterm.
    const auto front = (*foreground)->foreground_window();
    ASSERT_TRUE(front);
    const auto pid = (*foreground)->window_process_id(*front);
    ASSERT_TRUE(pid);
    // start_program gives the process id, so the window can be tied to the very xterm started
    // above and not just to one of that name.
    EXPECT_EQ(*pid, static_cast<std::uint32_t>(xterm));
    EXPECT_EQ((*foreground)->process_file_name(*pid), "xterm");
    // value_or turns a missing path into an empty string, which fails the check instead of
    // throwing. Only the end is compared, since the install directory varies.
    EXPECT_TRUE((*foreground)->process_image_path(*pid).value_or("").ends_with("/xterm"));
    EXPECT_TRUE((*foreground)->terminal_in_front());
    const auto windows = (*foreground)->visible_windows();
    ASSERT_FALSE(windows.empty());
    // The list runs from front to back, so its first entry has to be the foreground window.
    EXPECT_EQ(windows.front(), *front);
    test::end_program(xterm);
}

TEST_F(LinuxDesktop, ForegroundChangesAreWatchedAndAWindowCanBeBroughtBack) {
    if (!test::on_path("xterm")) GTEST_SKIP() << "xterm is not installed";
    auto foreground = X11Foreground::open();
    ASSERT_TRUE(foreground);
    std::mutex mutex;
    std::vector<NativeWindow> fronts;
    // The callback captures mutex and fronts by reference, so both have to live until the watch is
    // removed.
    auto watch = (*foreground)->watch_foreground([&](NativeWindow window) {
        std::lock_guard lock(mutex);
        fronts.push_back(window);
    });
    ASSERT_TRUE(watch);
    const auto first = test::start_program({"xterm", "-title", "first term"});
    // The second xterm starts only after the first is in front, which fixes the stacking order
    // that the checks below count on.
    const auto first_window = wait_for_front_window(**foreground, "first term");
    ASSERT_TRUE(first_window);
    const auto second = test::start_program({"xterm", "-title", "second term"});
    const auto second_window = wait_for_front_window(**foreground, "second term");
    ASSERT_TRUE(second_window);
    // The query above can see the new front window before the callback has reported it, so the
    // report is polled for. The list is tested for empty before back() is called.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !fronts.empty() && fronts.back() == *second_window;
    }));

    ASSERT_TRUE((*foreground)->set_foreground(*first_window));
    EXPECT_TRUE(eventually([&] { return (*foreground)->foreground_window() == *first_window; }));
    // Two separate facts are checked after set_foreground: that the window is in front, and that
    // the watcher was told of it like of any other change.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return fronts.back() == *first_window;
    }));
    const auto visible = (*foreground)->visible_windows();
    // Guards the two indexes below. More than two windows are accepted, since only the front two
    // matter.
    ASSERT_GE(visible.size(), 2u);
    EXPECT_EQ(visible[0], *first_window);  // front to back
    EXPECT_EQ(visible[1], *second_window);
    (*foreground)->unwatch_foreground(*watch);
    test::end_program(second);
    test::end_program(first);
    // The server drops the window some time after its program ends, so the next check must wait
    // until it is really gone.
    ASSERT_TRUE(eventually([&] { return !(*foreground)->window_exists(*second_window); }));
    // Raising a window that no longer exists reports failure.
    EXPECT_FALSE((*foreground)->set_foreground(*second_window));
}

TEST_F(LinuxDesktop, TheServerNamesTheProcessOfAWindowThatDoesNotSayIt) {
    auto foreground = X11Foreground::open();
    ASSERT_TRUE(foreground);
    // A second connection, separate from the service's own, so that the service has to ask the
    // server about a window it did not create.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window bare = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);  // no _NET_WM_PID
    // Xlib buffers requests. Without this round trip the service, on its own connection, could ask
    // about the window before the server has created it.
    XSync(display, False);
    // The window belongs to a connection opened by this process, so the expected id is our own.
    EXPECT_EQ((*foreground)->window_process_id(bare), static_cast<std::uint32_t>(::getpid()));
    EXPECT_TRUE((*foreground)->window_exists(bare));
    XDestroyWindow(display, bare);
    // The same round trip is needed for the destruction, or the window could still be found below.
    XSync(display, False);
    EXPECT_FALSE((*foreground)->window_exists(bare));
    // A window that is gone gives nullopt, not the id it had a moment ago.
    EXPECT_EQ((*foreground)->window_process_id(bare), std::nullopt);
    XCloseDisplay(display);
}

TEST_F(LinuxDesktop, SnapshotAndRestoreBringBackWhatXclipHad) {
    xclip_in("the user's text");
    auto names = clipboard_->formats();
    ASSERT_TRUE(names);
    EXPECT_NE(std::find(names->begin(), names->end(), "UTF8_STRING"), names->end());
    // The snapshot has to carry the data and not just the format names: the write below takes the
    // clipboard from xclip, which can then no longer be asked.
    const auto snapshot = clipboard::snapshot_clipboard(*clipboard_);
    ASSERT_TRUE(snapshot);

    ASSERT_TRUE(clipboard_->write_text("ours for a moment"));
    EXPECT_EQ(xclip_out(), "ours for a moment");
    // The same text has to be served under the MIME name too, not only as UTF8_STRING.
    EXPECT_EQ(xclip_out("text/plain;charset=utf-8"), "ours for a moment");

    clipboard::restore_clipboard(*clipboard_, *snapshot);
    // Read once by another program and once through our own service, since the restored text has
    // to be right on both paths.
    EXPECT_EQ(xclip_out(), "the user's text");
    EXPECT_EQ(clipboard_->read_text(), "the user's text");
}

TEST_F(LinuxDesktop, ImagesGoBothWaysAsPng) {
    // Two pixels of four bytes: an opaque red one and a blue one with alpha 128, so that lost or
    // altered transparency shows up in the comparison.
    const platform::RgbaImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
    auto png = image::encode_rgba_png(image.width, image.height, image.rgba);
    ASSERT_TRUE(png);
    // The view is built with an explicit length, because PNG data contains zero bytes that would
    // end a C string early.
    xclip_in(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()), "image/png");
    EXPECT_TRUE(clipboard_->has_image());
    EXPECT_EQ(clipboard_->read_image(), image);
    // An image alone is no text: the read has to fail instead of returning PNG bytes as a string.
    EXPECT_FALSE(clipboard_->read_text());

    const auto snapshot = clipboard::snapshot_clipboard(*clipboard_);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(clipboard_->write_text("text in between"));
    EXPECT_FALSE(clipboard_->has_image());
    clipboard::restore_clipboard(*clipboard_, *snapshot);
    const auto out = xclip_out("image/png");
    // Compared byte for byte: the restore has to hand back the very PNG that was copied, not one
    // decoded and encoded again.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), *png);

    const platform::RgbaImage ours{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_TRUE(clipboard_->write_image(ours));
    const auto served = xclip_out("image/png");
    // Here the pixels are compared after decoding, so the check does not depend on how the encoder
    // compressed them.
    EXPECT_EQ(image::decode_png_rgba(std::vector<std::uint8_t>(served.begin(), served.end())), ours);
}

TEST_F(LinuxDesktop, LargeTextsTravelInChunksBothWays) {
    // 3 << 20 is 3,145,728 bytes. The text sent the other way is 5 << 20, or 5,242,880 bytes.
    const std::string theirs(3 << 20, 'x');
    xclip_in(theirs);
    EXPECT_EQ(clipboard_->read_text(), theirs);
    std::string ours(5 << 20, 'y');
    // A different last byte makes sure that the true end arrived.
    ours.back() = 'z';
    ASSERT_TRUE(clipboard_->write_text(ours));
    EXPECT_EQ(xclip_out(), ours);
}

TEST_F(LinuxDesktop, EmptyClipboardIsAnEmptyListOfFormats) {
    ASSERT_TRUE(clipboard_->replace_formats({}));
    // An empty clipboard is a successful answer with no entries, not an error; reading text from
    // it does fail.
    EXPECT_EQ(clipboard_->formats(), std::vector<std::string>{});
    EXPECT_FALSE(clipboard_->read_text());
    EXPECT_EQ(xclip_out(), "");
}

TEST_F(LinuxDesktop, SequenceNumberGrowsAtEveryOwnerChange) {
    const auto start = clipboard_->sequence_number();
    xclip_in("one");
    const auto after_xclip = clipboard_->sequence_number();
    // Only growth is promised. The checks ask for a larger number, not for a step of exactly one.
    EXPECT_GT(after_xclip, start);
    ASSERT_TRUE(clipboard_->write_text("two"));
    // Read straight after the write, without polling: our own change has to be counted by the time
    // write_text returns.
    const auto after_ours = clipboard_->sequence_number();
    EXPECT_GT(after_ours, after_xclip);
    EXPECT_EQ(clipboard_->sequence_number(), after_ours);  // reading changes nothing
    (void)clipboard_->read_text();
    EXPECT_EQ(clipboard_->sequence_number(), after_ours);
}

TEST_F(LinuxDesktop, RestoreAfterAPasteWaitsUntilThePastedTextWasFetched) {
    xclip_in("before the paste");
    const auto snapshot = clipboard::snapshot_clipboard(*clipboard_);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(clipboard_->write_text("the result"));
    // Tells the clipboard that a paste is on its way, which makes the restore below hold back
    // until the text has been fetched.
    clipboard_->note_paste_sent();
    // Run on another thread because the restore waits for a fetch, and that fetch is made by this
    // thread on the next step. Called directly, it would hold up the very read it waits for.
    auto restore = std::async(std::launch::async, [&] { clipboard::restore_clipboard(*clipboard_, *snapshot); });
    // The pasting program comes late: it still gets what was pasted, and the user's text comes back after.
    EXPECT_EQ(xclip_out(), "the result");
    // The restore has to be finished before the clipboard is read again, or the read could still
    // get the pasted text.
    restore.get();
    EXPECT_EQ(xclip_out(), "before the paste");
}

TEST_F(LinuxDesktop, RestoreAfterAPasteIsDroppedWhenAnotherProgramCopiedMeanwhile) {
    xclip_in("before the paste");
    const auto snapshot = clipboard::snapshot_clipboard(*clipboard_);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(clipboard_->write_text("the result"));
    clipboard_->note_paste_sent();
    // xclip takes the clipboard between the paste and the restore, so the snapshot is now older
    // than what the user copied.
    xclip_in("the user copied this");
    // Called directly this time: with the clipboard in other hands the restore has to return and
    // leave the newer text alone.
    clipboard::restore_clipboard(*clipboard_, *snapshot);
    EXPECT_EQ(xclip_out(), "the user copied this");
}

TEST_F(LinuxDesktop, PrimaryHoldsTheSelectedText) {
    // xclip_in waits only for clipboard changes, so xclip is run directly here and the read is
    // polled.
    ASSERT_EQ(run_program({"xclip", "-selection", "primary", "-i"}, "selected words", false).status, 0);
    EXPECT_TRUE(eventually([&] { return clipboard_->read_primary_text() == "selected words"; }));
}

TEST_F(LinuxDesktop, InputHooksSeeXdotoolAsInjectedAndKeymapSeesHeldKeys) {
    auto hooks = X11InputHooks::open();
    ASSERT_TRUE(hooks) << hooks.error();
    auto keyboard = X11Keyboard::open();
    ASSERT_TRUE(keyboard);
    std::mutex mutex;
    std::vector<KeyHookEvent> keys;
    std::vector<MouseButtonEvent> clicks;
    ASSERT_TRUE((*hooks)->watch_keyboard([&](const KeyHookEvent& e) {
        std::lock_guard lock(mutex);
        keys.push_back(e);
    }));
    ASSERT_TRUE((*hooks)->watch_mouse([&](const MouseButtonEvent& e) {
        std::lock_guard lock(mutex);
        clicks.push_back(e);
    }));

    ASSERT_EQ(run_program({"xdotool", "keydown", "shift"}).status, 0);
    EXPECT_TRUE((*keyboard)->is_down(Key::LeftShift));
    EXPECT_TRUE((*keyboard)->shift_down());
    // One command keeps the order: Shift comes up, the pointer moves, the button clicks, and the A
    // key is last, so its release marks the end of the input.
    ASSERT_EQ(run_program({"xdotool", "keyup", "shift", "mousemove", "200", "150", "click", "1", "key", "a"}).status, 0);
    EXPECT_FALSE((*keyboard)->is_down(Key::LeftShift));

    // xdotool's events reach the server in its own time: wait for the last one.
    const auto seen_all = [&] {
        std::lock_guard lock(mutex);
        // A click gives two events, down and up. The release of A is looked for at the end of the
        // list, since Shift was recorded before it.
        return clicks.size() >= 2 && !keys.empty() && keys.back().key == Key::A && keys.back().up;
    };
    ASSERT_TRUE(eventually(seen_all));
    // Taken only after the wait: seen_all and the callbacks lock the same mutex, so holding it
    // earlier would block them.
    std::lock_guard lock(mutex);
    for (const auto& key : keys) EXPECT_TRUE(key.injected);
    EXPECT_EQ(keys.front().key, Key::LeftShift);
    EXPECT_FALSE(keys.front().up);
    ASSERT_GE(keys.size(), 2u);
    // The last event is the release of A, so the one before it is its press. With the four
    // expected events (Shift down, Shift up, A down, A up), size() - 2 is index 2.
    EXPECT_EQ(keys[keys.size() - 2].key, Key::A);
    EXPECT_FALSE(keys[keys.size() - 2].up);
    // The wait accepts two or more button events; this check asks for exactly two, so a click
    // reported twice fails.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(clicks[0].down);
    EXPECT_FALSE(clicks[1].down);
    // The click has to carry the position set by the mousemove before it.
    EXPECT_EQ(clicks[1].point.x, 200);
    EXPECT_EQ(clicks[1].point.y, 150);
}

TEST_F(LinuxDesktop, KeystrokesGoOutInOneBurstAndUnknownKeysSendNothing) {
    auto hooks = X11InputHooks::open();
    ASSERT_TRUE(hooks);
    auto keyboard = X11Keyboard::open();
    ASSERT_TRUE(keyboard);
    std::mutex mutex;
    std::vector<KeyHookEvent> seen;
    ASSERT_TRUE((*hooks)->watch_keyboard([&](const KeyHookEvent& e) {
        std::lock_guard lock(mutex);
        seen.push_back(e);
    }));
    const std::vector<KeyEvent> burst = {{Key::LeftShift, false}, {Key::Right, false}, {Key::Right, true}, {Key::LeftShift, true}};
    // send returns the number of events that went out, here the whole burst.
    EXPECT_EQ((*keyboard)->send(burst), 4u);
    // Other has no key to send. The burst is refused as a whole, so Control is not pressed either;
    // sending just the first event would leave it held down.
    const std::vector<KeyEvent> unknown = {{Key::LeftControl, false}, {Key::Other, false}};
    EXPECT_EQ((*keyboard)->send(unknown), 0u);
    EXPECT_FALSE((*keyboard)->control_down());
    (*hooks)->catch_up();
    std::lock_guard lock(mutex);
    // Four events in all, each the counterpart of one in the first burst: the refused burst must
    // not have added any.
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].key, burst[i].key);
        EXPECT_EQ(seen[i].up, burst[i].up);
        EXPECT_TRUE(seen[i].injected);
    }
}

TEST_F(LinuxDesktop, ACopyWaitsUntilTheHeldKeysAreUpAndNoLonger) {
    auto keyboard = X11Keyboard::open();
    ASSERT_TRUE(keyboard);
    auto& keys = **keyboard;
    using Clock = std::chrono::steady_clock;
    EXPECT_TRUE(keys.wait_for_held_keys_up(0));  // nothing held: no wait at all
    // The user holds Alt and V; they come up 150 ms later.
    ASSERT_EQ(run_program({"xdotool", "keydown", "alt", "keydown", "v"}).status, 0);
    // The clock starts before the thread does, so its 150 ms sleep falls wholly within the
    // measured time.
    const auto start = Clock::now();
    // Plays the user from another thread, because this one is blocked in the wait until the keys
    // come up.
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        (void)run_program({"xdotool", "keyup", "v", "keyup", "alt"});
    });
    EXPECT_TRUE(keys.wait_for_held_keys_up());
    // Measured before the join, so that only the wait itself is counted and not the end of the
    // thread.
    const auto waited = Clock::now() - start;
    user.join();
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_FALSE(keys.is_down(Key::V));
    // A key held past the bound ends the wait without it.
    ASSERT_EQ(run_program({"xdotool", "keydown", "shift"}).status, 0);
    // Shift is still down after 50 ms, so the result is false: the caller learns that the bound
    // ended the wait and not the release.
    EXPECT_FALSE(keys.wait_for_held_keys_up(50));
    // A key pressed through xdotool stays down until it is released, so it is let go before the
    // session is used further.
    ASSERT_EQ(run_program({"xdotool", "keyup", "shift"}).status, 0);
}

TEST(Accessibility, AnEditorsSelectionIsReportedWithItsTextAndProcess) {
    TAVIMORE_REQUIRE_X_SESSION();
    for (const char* program : {"xdotool", "mousepad"})
        if (!test::on_path(program)) GTEST_SKIP() << program << " is not installed";
    auto accessibility = AtspiAccessibility::open();
    if (!accessibility) GTEST_SKIP() << "no AT-SPI on this session: " << accessibility.error();
    struct Seen {
        std::optional<std::uint32_t> pid;
        bool password = false;
        std::string text;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    const auto watch = (*accessibility)->watch_text_selection([&](const SelectionSource& source) {
        // Everything needed is read from the source during the call and before the lock is taken,
        // so the mutex is held only for the push.
        Seen one{source.process_id(), source.is_password(), source.selected_text(5)};
        std::lock_guard lock(mutex);
        seen.push_back(std::move(one));
    });
    ASSERT_TRUE(watch);

    testing::TempDir home;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the editor opens it.
    std::ofstream(home.path() / "a11y.txt") << "first line\nsecond line\n";
    auto foreground = X11Foreground::open();
    ASSERT_TRUE(foreground);
    const auto editor = start_mousepad(home.path(), home.path() / "a11y.txt");
    ASSERT_TRUE(wait_for_front_window(**foreground, "a11y.txt"));
    // ctrl+Home puts the cursor at the start of the text and shift+End extends the selection to
    // the end of the first line.
    ASSERT_EQ(run_program({"xdotool", "key", "ctrl+Home", "shift+End"}).status, 0);

    // The text is capped at five characters: "first line" is read as "first".
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        // The whole list is searched, because the editor may report other selections before or
        // after the one awaited.
        return std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.text == "first"; });
    }));
    // Returns once no observer call is under way: the editor may still be reporting, into what ends here.
    (*accessibility)->unwatch(*watch);
    std::lock_guard lock(mutex);
    for (const auto& one : seen) {
        // Other reports are passed over, but each one that reads "first" has to name the editor's
        // process and not be a password field.
        if (one.text != "first") continue;
        EXPECT_EQ(one.pid, static_cast<std::uint32_t>(editor));
        EXPECT_FALSE(one.password);
    }
    test::end_program(editor);
}

TEST(SecretService, KeysStoredHereAreReadBySecretToolAndBack) {
    TAVIMORE_REQUIRE_X_SESSION();
    if (auto why = test::keyring_unavailable()) GTEST_SKIP() << *why;
    if (!test::on_path("secret-tool")) GTEST_SKIP() << "secret-tool is not installed";
    SecretServiceCredentials store;
    const std::string service(kCredentialService);

    // The blanks at both ends are part of the secret and have to come back untrimmed.
    ASSERT_TRUE(store.write(service, "openai", "  sk-test with blanks  "));
    EXPECT_EQ(run_program({"secret-tool", "lookup", "service", service, "user", "openai"}).out, "  sk-test with blanks  ");
    // Writing the same service and user again replaces the secret.
    ASSERT_TRUE(store.write(service, "openai", "sk-replaced"));
    EXPECT_EQ(store.read(service, "openai"), "sk-replaced");

    // The other direction: secret-tool takes the secret from its input and files it under the same
    // two attributes, service and user, that the store looks up.
    ASSERT_EQ(run_program({"secret-tool", "store", "--label=x", "service", service, "user", "anthropic"}, "sk-ant").status, 0);
    EXPECT_EQ(store.read(service, "anthropic"), "sk-ant");

    ASSERT_TRUE(store.remove(service, "openai"));
    // secret-tool exits with 1 when nothing matches, which shows from outside that the key is
    // gone.
    EXPECT_EQ(run_program({"secret-tool", "lookup", "service", service, "user", "openai"}).status, 1);
    auto missing = store.read(service, "openai");
    ASSERT_FALSE(missing);
    // A missing key has its own error kind, so a caller can tell it from a keyring that failed.
    // Removing it a second time gives the same kind.
    EXPECT_EQ(missing.error().kind, CredentialError::Kind::NotFound);
    auto removed_again = store.remove(service, "openai");
    ASSERT_FALSE(removed_again);
    EXPECT_EQ(removed_again.error().kind, CredentialError::Kind::NotFound);
    // The anthropic key exists under the other service, so this fails only if the service name is
    // part of the lookup.
    EXPECT_EQ(store.read("another-service", "anthropic").error().kind, CredentialError::Kind::NotFound);
}

// Runs a keyring call, answering its prompt (to unlock a keyring, or to make one), if one comes, as a person
// does (the keys given, through the X server); the call's result, or nothing when it has not ended within 30 s
// (it is then left running).
template <class Call>
auto answering_keyring_prompt(Call call, const std::vector<std::string>& keys) -> std::optional<decltype(call())> {
    using Answer = decltype(call());
    // Shared with the thread, so the promise is still there if the call ends after this function
    // has given up and returned.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto result = answer->get_future();
    // Detached because a call stuck on a prompt could not be joined. The call is copied into the
    // thread, so whatever it refers to has to outlive this function.
    std::thread([answer, call] { answer->set_value(call()); }).detach();
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + test::kResultWait;
    // Each round waits up to 50 ms for the result before looking for a prompt, so a call that
    // needs none returns without any key being sent.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        // The search fails while no prompt window is visible. Once the keys have been typed no
        // further prompt is answered, so a call that asks twice runs into the deadline.
        if (answered || run_program({"xdotool", "search", "--onlyvisible", "--class", "gcr-prompter"}).status != 0) continue;
        for (const auto& key : keys) (void)run_program({"xdotool", "key", key});
        answered = true;
    }
    return result.get();
}

// A person who cancels the keyring's unlock prompt: the write fails with a reason and changes nothing.
TEST(SecretService, ACancelledUnlockPromptFailsTheWriteAndKeepsTheOldKey) {
    TAVIMORE_REQUIRE_X_SESSION();
    if (auto why = test::keyring_unavailable()) GTEST_SKIP() << *why;
    if (!test::on_path("gdbus") || !test::on_path("xdotool")) GTEST_SKIP() << "gdbus or xdotool is not installed";
    static SecretServiceCredentials store;  // outlives a call left running
    const std::string service(kCredentialService);
    const std::vector<std::string> password = {"t", "e", "s", "t", "Return"};  // the test keyring's
    // Stores the old key and, where the keyring asks for it, unlocks it with the password.
    auto first = answering_keyring_prompt([service] { return store.write(service, "ollama", "sk-old"); }, password);
    // The outer optional says whether the call ended, the inner result whether it succeeded.
    // Without a stored key there is nothing to protect, so both cases skip.
    if (!first || !*first) GTEST_SKIP() << "the keyring does not take a key here";
    // Locking the login collection makes the next write ask for the password again, which is the
    // prompt to be cancelled.
    ASSERT_EQ(run_program({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                           "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                           "['/org/freedesktop/secrets/collection/login']"})
                  .status,
              0);
    auto written = answering_keyring_prompt([service] { return store.write(service, "ollama", "sk-new"); }, {"Escape"});
    ASSERT_TRUE(written) << "the write never ended";
    ASSERT_FALSE(*written);
    // Cancelling counts as Failure, not NotFound: the keyring was there but could not be written.
    EXPECT_EQ(written->error().kind, CredentialError::Kind::Failure);
    EXPECT_FALSE(written->error().message.empty());
    // Unlocked with the keyring's password, the old key is still there.
    auto read = answering_keyring_prompt([service] { return store.read(service, "ollama"); }, password);
    ASSERT_TRUE(read) << "the read never ended";
    ASSERT_TRUE(*read) << read->error().message;
    // Dereferenced twice, for the optional and then for the result inside it. The write's own
    // message is printed as well, since it tells what happened if the key did change.
    EXPECT_EQ(**read, "sk-old") << "the write answered: " << written->error().message;
}

// With no keyring at all, a store asks the person to make one; one who cancels is told so in plain words.
TEST(SecretService, ACancelledKeyringCreationFailsTheWriteWithAPlainReason) {
    TAVIMORE_REQUIRE_X_SESSION();
    if (auto why = test::keyring_unavailable()) GTEST_SKIP() << *why;
    if (!test::on_path("gdbus") || !test::on_path("xdotool")) GTEST_SKIP() << "gdbus or xdotool is not installed";
    static SecretServiceCredentials store;  // outlives a call left running
    // Deletes the login collection, so that the store has to ask for a new keyring. The deletion
    // has to succeed, or the write below would meet the existing one.
    ASSERT_EQ(run_program({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                           "/org/freedesktop/secrets/collection/login", "--method",
                           "org.freedesktop.Secret.Collection.Delete"})
                  .status,
              0);
    auto written = answering_keyring_prompt(
        [] { return store.write(std::string(kCredentialService), "openai", "sk-new"); }, {"Escape"});
    ASSERT_TRUE(written) << "the write never ended";
    ASSERT_FALSE(*written);
    EXPECT_EQ(written->error().kind, CredentialError::Kind::Failure);
    // The exact sentence is checked, since it is what the person gets to read.
    EXPECT_EQ(written->error().message, "there is no keyring to keep it in (making one was cancelled)");
}

// A keyring that never answers (its daemon stopped) fails a call with a reason once the limit is past, and
// answers again as soon as it runs again.
TEST(SecretService, AStoppedKeyringFailsACallWithinTheLimitAndLaterCallsWork) {
    TAVIMORE_REQUIRE_X_SESSION();
    if (auto why = test::keyring_unavailable()) GTEST_SKIP() << *why;
    if (!test::on_path("gdbus")) GTEST_SKIP() << "gdbus is not installed";
    // The daemon that owns the Secret Service on this test's own bus.
    const auto owner = run_program({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                    "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                    "org.freedesktop.secrets"});
    // The search starts at the space because the type name holds digits too. In "(uint32 1234,)"
    // the space is at 7 and the number starts at 8; searching from the beginning would find the 3
    // of uint32. stol then stops at the comma and gives 1234.
    const auto digits = owner.out.find_first_of("0123456789", owner.out.find(' '));  // "(uint32 1234,)"
    ASSERT_NE(digits, std::string::npos) << owner.out;
    const pid_t daemon = static_cast<pid_t>(std::stol(owner.out.substr(digits)));
    SecretServiceCredentials store;
    // A limit of one second keeps the two calls to the stopped daemon short. The other store keeps
    // its default limit.
    static SecretServiceCredentials hasty(std::chrono::seconds(1));  // outlives the calls left running
    const std::string service(kCredentialService);
    ASSERT_TRUE(store.write(service, "ollama", "sk-before"));
    // A stopped process still owns its name on the bus, so calls reach it and go unanswered, where
    // a killed one would give an error at once.
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    auto written = hasty.write(service, "ollama", "sk-while-stopped");
    auto read = hasty.read(service, "ollama");
    // The daemon is set running again before either result is checked: a failed assertion ends the
    // test and would otherwise leave it stopped.
    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, CredentialError::Kind::Failure);
    EXPECT_EQ(written.error().message, "the keyring did not answer within 1 s");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "the keyring did not answer within 1 s");
    EXPECT_TRUE(store.write(service, "ollama", "sk-after"));
    // The value written last has to be the one read back, not the one sent while the daemon was
    // stopped.
    EXPECT_EQ(store.read(service, "ollama"), "sk-after");
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
