// The voice pill window and the voice commands, through the application on the simulated desktop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image/base64.h"
#include "support/sim_app.h"
#include "voice/pill.h"

namespace tavimore::voice {
namespace {

using platform::PhysicalPosition;
using platform::PhysicalSize;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// GoogleTest builds a new fixture for each test, so window positions, event counts and recordings
// start afresh. The helpers read the "voice" window straight from the simulated desktop, while the
// tests act on it by toggling or by command.
class Pill : public ::testing::Test {
protected:
    Pill() { (void)sim_.call("get_platform"); }

    auto& windows() { return sim_.desktop().windows(); }
    // The result is dereferenced without a check here and in the next two helpers, so the window
    // has to exist even while the pill is hidden.
    bool visible() { return *windows().is_visible("voice"); }
    PhysicalPosition position() { return *windows().outer_position("voice"); }
    PhysicalSize size() { return *windows().outer_size("voice"); }
    // Moves the simulated clock, so work that falls due runs without any real waiting.
    void advance(std::int64_t ms) { sim_.desktop().sim_clock()->advance(ms); }
    // Counts add up from the start of the test; they are not reset between steps.
    std::size_t count(const char* event) { return sim_.desktop().pages().payloads("voice", event).size(); }
    // Where centring puts the pill on the 1920 x 1080 monitor.
    PhysicalPosition centred() {
        // Works from the current size, so the expected place moves after a resize: 320 x 96 gives
        // (800, 492).
        const auto s = size();
        return {static_cast<std::int32_t>((1920 - s.width) / 2), static_cast<std::int32_t>((1080 - s.height) / 2)};
    }
    void toggle() { toggle_voice_pill(sim_.handle()); }

    tavimore::testing::SimApp sim_;
};

TEST_F(Pill, ASummonCentresNowAndAgainOnceSettled) {
    toggle();
    EXPECT_TRUE(visible());
    EXPECT_EQ(position(), centred());
    EXPECT_EQ(windows().focused(), "voice");
    EXPECT_TRUE(*windows().is_always_on_top("voice"));
    EXPECT_EQ(count("voice-summon"), 1u);
    EXPECT_EQ(count("voice-expand"), 0u);

    // Moving the pill away makes the second centring visible. Left in place, it would pass the
    // last check even if nothing happened after the delay.
    ASSERT_TRUE(windows().set_position("voice", {5, 5}));
    // One millisecond short and then exactly on the delay pins down the moment of the second
    // centring.
    advance(kSettleDelayMs - 1);
    EXPECT_EQ(position(), (PhysicalPosition{5, 5}));
    advance(1);
    EXPECT_EQ(position(), centred());
}

// The steps fit a settle delay of 400 ms: the first summon would settle at 400 and the second at
// 600. The clock stops at both moments, so a timer left over from the first summon would show as a
// move at 400.
TEST_F(Pill, OnlyTheLatestSummonSettles) {
    toggle();  // open at 0
    advance(100);
    toggle();  // hide at 100
    advance(100);
    toggle();  // open at 200
    ASSERT_TRUE(windows().set_position("voice", {5, 5}));
    advance(200);  // the first summon's moment: it no longer counts
    EXPECT_EQ(position(), (PhysicalPosition{5, 5}));
    advance(200);
    EXPECT_EQ(position(), centred());
    EXPECT_EQ(count("voice-summon"), 2u);
}

TEST_F(Pill, AVisiblePillIsRaisedNotMoved) {
    toggle();
    ASSERT_TRUE(windows().set_position("voice", {5, 5}));
    // With the pill already on screen the command sends voice-expand, and the summon count stays
    // at the one from the toggle. The clock stands still in this test, so the pending settle
    // cannot move the window either.
    auto answer = sim_.call("open_voice_pill");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_EQ(position(), (PhysicalPosition{5, 5}));
    EXPECT_EQ(count("voice-expand"), 1u);
    EXPECT_EQ(count("voice-summon"), 1u);
}

TEST_F(Pill, TheShortcutWhileRecordingDropsTheRecordingAndHides) {
    toggle();
    ASSERT_TRUE(sim_.call("voice_start_recording").ok);
    // Samples have to arrive before the toggle, or the empty WAV at the end would prove nothing.
    ASSERT_TRUE(sim_.desktop().audio().play(std::vector<std::int16_t>(100, 1)));
    toggle();
    EXPECT_FALSE(visible());
    EXPECT_EQ(sim_.call("voice_recording_active").value, false);
    EXPECT_FALSE(sim_.desktop().audio().streaming());
    // Stopping after the drop still succeeds, because a recording had been started. The answer is
    // a bare 44-byte WAV header.
    auto stop = sim_.call("voice_stop_recording");
    ASSERT_TRUE(stop.ok);
    EXPECT_EQ(image::decode_base64(stop.value["audioBase64"].get<std::string>())->size(), 44u);  // nothing kept
}

TEST_F(Pill, SizesFollowTheViewWithHalfAPixelOfSlack) {
    toggle();
    ASSERT_TRUE(sim_.call("voice_set_size", Json{{"width", 300}, {"height", 80}}).ok);
    EXPECT_EQ(size(), (PhysicalSize{300, 80}));
    // Each step is compared with the size stored by the step before.
    const struct {
        double width, height;
        bool resizes;
        PhysicalSize after;
    } steps[] = {
        {300.4, 80.3, false, {}},  {300.6, 80, false, {}},    {301.2, 80, true, {301, 80}},
        {301.2, 80.6, true, {301, 81}}, {301.2, 80.6, false, {}},
    };
    // Starting from 300 x 80, 300.4 is within half a pixel and is stored without a resize. 300.6
    // is then only 0.2 away from 300.4, though 0.6 from 300, so it does not resize either. 301.2
    // is 0.6 from 300.6 and resizes to 301. A height of 80.6 rounds to 81, and repeating it
    // changes nothing.
    for (const auto& s : steps) {
        // This goes to the window directly and leaves the size remembered by the application
        // alone, so the comparison still uses the previous command.
        ASSERT_TRUE(windows().set_size("voice", {200, 50}));  // so a resize would show
        ASSERT_TRUE(sim_.call("voice_set_size", Json{{"width", s.width}, {"height", s.height}}).ok);
        EXPECT_EQ(size(), (s.resizes ? s.after : PhysicalSize{200, 50})) << s.width << " x " << s.height;
    }
}

TEST_F(Pill, ASizeSetWhileHiddenAppliesAtTheNextSummon) {
    const auto before = size();
    ASSERT_TRUE(sim_.call("voice_set_size", Json{{"width", 320}, {"height", 96}}).ok);
    // The command succeeds but only remembers the size; the hidden window keeps its old one until
    // the toggle.
    EXPECT_EQ(size(), before);
    toggle();
    EXPECT_EQ(size(), (PhysicalSize{320, 96}));
    // The new size has to be applied before centring, otherwise the pill would sit off centre by
    // half the difference.
    EXPECT_EQ(position(), centred());
}

TEST_F(Pill, ShowAndHideFailuresGoToStandardError) {
    // The last argument limits the failure to one call, so the next toggle can show the pill.
    windows().failures().inject("show", "cannot show", 1);
    ::testing::internal::CaptureStderr();
    toggle();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("failed to show voice pill: cannot show\n"));
    EXPECT_FALSE(visible());
    // The page is not told of a summon that failed, and the pill still counts as hidden, so the
    // next toggle tries to show it again.
    EXPECT_EQ(count("voice-summon"), 0u);

    toggle();
    ASSERT_TRUE(sim_.call("voice_start_recording").ok);
    windows().failures().inject("hide", "cannot hide", 1);
    ::testing::internal::CaptureStderr();
    toggle();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("failed to hide voice pill: cannot hide\n"));
    // The recording ends even though the window could not be hidden.
    EXPECT_EQ(sim_.call("voice_recording_active").value, false);
}

TEST_F(Pill, OpenDecodesItsOptionalCentreFlag) {
    EXPECT_TRUE(sim_.call("open_voice_pill", Json{{"center", true}}).ok);
    // A null flag is accepted just like a missing one; another type is refused with the argument
    // and command named.
    EXPECT_TRUE(sim_.call("open_voice_pill", Json{{"center", nullptr}}).ok);
    auto wrong = sim_.call("open_voice_pill", Json{{"center", "yes"}});
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.value.get<std::string>().starts_with("invalid args `center` for command `open_voice_pill`: invalid type"));
    // Numbers given as text are not converted.
    auto size = sim_.call("voice_set_size", Json{{"width", "300"}, {"height", 80}});
    EXPECT_FALSE(size.ok);
}

TEST_F(Pill, VoiceCommandsAnswerAsTheFrontEndExpects) {
    // At 8000 mono samples a second, the 16000 samples played after resuming make the 2 seconds
    // expected below. Had the paused 8000 been kept, the answer would be 3.
    sim_.desktop().audio().set_config({8000, 1, platform::SampleFormat::I16});
    EXPECT_EQ(sim_.call("voice_recording_active").value, false);
    auto started = sim_.call("voice_start_recording");
    EXPECT_TRUE(started.ok);
    EXPECT_EQ(started.value, nullptr);
    EXPECT_EQ(sim_.call("voice_recording_active").value, true);
    EXPECT_EQ(sim_.call("voice_pause_recording").value, nullptr);
    ASSERT_TRUE(sim_.desktop().audio().play(std::vector<std::int16_t>(8000, 1)));  // dropped: paused
    EXPECT_EQ(sim_.call("voice_resume_recording").value, nullptr);
    ASSERT_TRUE(sim_.desktop().audio().play(std::vector<std::int16_t>(16000, 2)));
    auto stop = sim_.call("voice_stop_recording");
    ASSERT_TRUE(stop.ok);
    std::vector<std::string> keys;
    // Keys are gathered in iteration order, which is not alphabetical here, so the check also
    // requires the JSON type to keep insertion order.
    for (auto it = stop.value.begin(); it != stop.value.end(); ++it) keys.push_back(it.key());
    EXPECT_THAT(keys, ElementsAre("durationSecs", "audioBase64", "mime"));
    EXPECT_EQ(stop.value["durationSecs"], 2);
    EXPECT_EQ(stop.value["mime"], "audio/wav");
    // Cancelling with nothing running is answered normally, not as an error.
    EXPECT_EQ(sim_.call("voice_cancel_recording").value, nullptr);

    sim_.desktop().audio().set_device(std::nullopt);
    auto none = sim_.call("voice_start_recording");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.value, "No microphone found");
}

}  // namespace
}  // namespace tavimore::voice
