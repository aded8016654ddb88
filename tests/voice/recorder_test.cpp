// The recorder against the simulated microphone: formats, the cap, pause and resume, cancel, stop, float
// conversion and the WAV it hands over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/base64.h"
#include "platform/sim/sim_audio.h"
#include "voice/recorder.h"

namespace tavimore::voice {
namespace {

using platform::AudioInputConfig;
using platform::SampleFormat;
using platform::sim::SimAudio;

// Skips the 44-byte header, which fits one or two channels; files with more channels have a longer
// one. Each pair of bytes is low byte first: 0xfe 0xff becomes 0xfffe, which is -2 as a signed
// sample.
std::vector<std::int16_t> samples_of(const Recording& r) {
    auto wav = image::decode_base64(r.audio_base64);
    EXPECT_TRUE(wav);
    std::vector<std::int16_t> out;
    for (std::size_t i = 44; i + 1 < wav->size(); i += 2)
        out.push_back(static_cast<std::int16_t>((*wav)[i] | (*wav)[i + 1] << 8));
    return out;
}

// A size of 44 means a header without samples.
std::size_t wav_size(const Recording& r) { return image::decode_base64(r.audio_base64)->size(); }

class Recorder : public ::testing::Test {
protected:
    // The configuration is set first because the start reads it; a change made during a recording
    // has no effect on it.
    void start(AudioInputConfig config) {
        audio_.set_config(config);
        ASSERT_TRUE(start_recording(state_, &audio_));
    }
    // Declared before state_ and so destroyed after it, which lets the microphone outlive a
    // recording the state still holds.
    SimAudio audio_;
    VoiceRecorderState state_;
};

// The scale is 32767 on both sides, so -1.0 gives -32767 and not -32768. 0.5 gives 16383.5, which
// is cut to 16383, and -0.5 is cut towards zero in the same way. Infinities clamp like other large
// values, while NaN becomes silence.
TEST(RecorderSamples, FloatsAreClampedScaledAndTruncated) {
    const struct {
        float in;
        std::int16_t out;
    } cases[] = {{0.5f, 16383},  {-0.5f, -16383}, {1.0f, 32767},   {-1.0f, -32767}, {1.5f, 32767},
                 {-2.0f, -32767}, {0.0f, 0},       {1e-6f, 0},      {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 32767},    {-std::numeric_limits<float>::infinity(), -32767}};
    for (const auto& c : cases) EXPECT_EQ(f32_sample_to_i16(c.in), c.out) << c.in;
}

TEST_F(Recorder, RecordsI16AndHandsOverAWav) {
    start({16000, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>{1, -2, 3}));
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>{4}));
    auto recording = stop_recording(state_);
    ASSERT_TRUE(recording);
    EXPECT_EQ(samples_of(*recording), (std::vector<std::int16_t>{1, -2, 3, 4}));
    // Four samples at 16000 a second are far less than a second, and the part second is dropped.
    EXPECT_EQ(recording->duration_secs, 0u);
    // Comparing the dumped text checks the order of the keys as well as their values.
    EXPECT_EQ(recording_json(*recording).dump(),
              Json({{"durationSecs", 0}, {"audioBase64", recording->audio_base64}, {"mime", "audio/wav"}}).dump());
    EXPECT_FALSE(audio_.streaming());
}

TEST_F(Recorder, RecordsF32AsClampedIntegers) {
    start({48000, 2, SampleFormat::F32});
    ASSERT_TRUE(audio_.play(std::vector<float>{0.5f, -1.0f, 1.5f, -2.0f}));
    // Stereo samples arrive interleaved and are kept in that order.
    EXPECT_EQ(samples_of(*stop_recording(state_)), (std::vector<std::int16_t>{16383, -32767, 32767, -32767}));
}

TEST_F(Recorder, DurationIsWholeSecondsOfFrames) {
    start({44100, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(100000, 3)));
    EXPECT_EQ(stop_recording(state_)->duration_secs, 2u);  // 2.27 s

    // The same state is used again, so this also shows that a start clears the old samples: 100000
    // left over would make the result 66.
    start({48000, 2, SampleFormat::I16});
    // 96000 samples over 2 channels are 48000 frames, one second. Dividing by the rate alone would
    // double the duration.
    const std::vector<std::int16_t> second(96000, 1);
    for (int i = 0; i < 65; ++i) ASSERT_TRUE(audio_.play(second));
    EXPECT_EQ(stop_recording(state_)->duration_secs, 65u);
}

TEST_F(Recorder, KeepsAtMostFiveMinutes) {
    // The very low rate keeps the five-minute cap small enough to reach with a few blocks.
    start({4, 2, SampleFormat::I16});  // cap: 4 * 2 * 300 = 2400 samples
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(2000, 1)));
    // Only 400 samples fit after the first 2000, so this block is cut in the middle and the next
    // one is dropped whole.
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(1000, 2)));
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(10, 3)));
    EXPECT_TRUE(audio_.streaming());  // the stream keeps running past the cap
    auto recording = stop_recording(state_);
    const auto samples = samples_of(*recording);
    ASSERT_EQ(samples.size(), 2400u);
    EXPECT_EQ(samples[1999], 1);
    EXPECT_EQ(samples[2000], 2);
    EXPECT_EQ(samples.back(), 2);
    // 2400 samples over 2 channels at 4 frames a second make exactly 300 seconds.
    EXPECT_EQ(recording->duration_secs, 300u);
}

TEST_F(Recorder, PausedAudioIsDropped) {
    start({10, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(20, 1)));
    set_recording_paused(state_, true);
    EXPECT_TRUE(recording_active(state_));  // paused is still active
    // The stream still takes the block while paused; the recorder throws it away. At 10 samples a
    // second, 20 before and 10 after the pause give 3 seconds, where keeping these 100 would give
    // 13.
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(100, 9)));
    set_recording_paused(state_, false);
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(10, 2)));
    auto recording = stop_recording(state_);
    const auto samples = samples_of(*recording);
    EXPECT_EQ(samples.size(), 30u);
    EXPECT_EQ(std::ranges::count(samples, 9), 0);
    EXPECT_EQ(recording->duration_secs, 3u);
}

TEST_F(Recorder, ASecondStartKeepsTheRunningRecording) {
    start({10, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>{5, 6}));
    audio_.set_config({20, 2, SampleFormat::F32});
    // A start during a recording succeeds and changes nothing. Had it restarted with the new float
    // configuration, 5 and 6 would be lost.
    ASSERT_TRUE(start_recording(state_, &audio_));
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>{7}));
    EXPECT_EQ(samples_of(*stop_recording(state_)), (std::vector<std::int16_t>{5, 6, 7}));
}

TEST_F(Recorder, PausingBeforeAStartDoesNotCarryOver) {
    // A start clears the paused flag, otherwise the single sample below would be dropped.
    set_recording_paused(state_, true);
    start({10, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>{1}));
    EXPECT_EQ(samples_of(*stop_recording(state_)).size(), 1u);
}

TEST_F(Recorder, StopTwiceAndCancelThenStopGiveAnEmptyWav) {
    start({10, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(25, 1)));
    // 25 samples at 10 a second are 2.5 seconds, reported as 2. Stopping also takes the samples
    // out, so the second stop has none to hand over.
    EXPECT_EQ(stop_recording(state_)->duration_secs, 2u);
    auto again = stop_recording(state_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->duration_secs, 0u);
    EXPECT_EQ(wav_size(*again), 44u);

    start({10, 1, SampleFormat::I16});
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>(25, 1)));
    // Cancelling throws the samples away and closes the stream, but a later stop is still answered
    // with an empty WAV.
    cancel_recording(state_);
    EXPECT_FALSE(recording_active(state_));
    EXPECT_FALSE(audio_.play(std::vector<std::int16_t>{1}));  // the stream is closed
    auto after_cancel = stop_recording(state_);
    ASSERT_TRUE(after_cancel);
    EXPECT_EQ(wav_size(*after_cancel), 44u);
    EXPECT_EQ(state_.sample_rate, 10u);  // kept for the next stop
}

TEST_F(Recorder, ActiveFollowsTheStream) {
    EXPECT_FALSE(recording_active(state_));
    start({10, 1, SampleFormat::I16});
    EXPECT_TRUE(recording_active(state_));
    (void)stop_recording(state_);
    EXPECT_FALSE(recording_active(state_));
}

// A state that never recorded gives an error, unlike one that was stopped or cancelled before.
TEST_F(Recorder, StopBeforeAnyRecordingIsRefused) {
    auto recording = stop_recording(state_);
    ASSERT_FALSE(recording);
    EXPECT_EQ(recording.error(), "No recording to stop.");
}

// The cases follow the start from finding a device, through reading and checking its format, to
// building and starting the stream. Errors from the audio layer are passed on word for word.
TEST_F(Recorder, StartFailures) {
    const struct {
        const char* name;
        std::function<void(SimAudio&)> arrange;
        std::string error;
    } cases[] = {
        {"no microphone", [](SimAudio& a) { a.set_device(std::nullopt); }, "No microphone found"},
        {"format unreadable", [](SimAudio& a) { a.failures().inject("default_input_config", "device busy", 1); }, "device busy"},
        {"U16", [](SimAudio& a) { a.set_config({48000, 1, SampleFormat::U16}); }, "Unsupported sample format: U16"},
        {"U8", [](SimAudio& a) { a.set_config({48000, 1, SampleFormat::U8}); }, "Unsupported sample format: U8"},
        {"F64", [](SimAudio& a) { a.set_config({48000, 1, SampleFormat::F64}); }, "Unsupported sample format: F64"},
        {"stream not built", [](SimAudio& a) { a.failures().inject("build_input_stream", "no stream", 1); }, "no stream"},
        {"stream not started", [](SimAudio& a) { a.failures().inject("play", "cannot start", 1); }, "cannot start"},
    };
    for (const auto& c : cases) {
        // A new microphone and state for each case keep an injected failure or an odd format from
        // reaching the next one.
        SimAudio audio;
        VoiceRecorderState state;
        c.arrange(audio);
        auto started = start_recording(state, &audio);
        ASSERT_FALSE(started) << c.name;
        EXPECT_EQ(started.error(), c.error) << c.name;
        EXPECT_FALSE(recording_active(state)) << c.name;
        EXPECT_FALSE(audio.streaming()) << c.name;
        // The rate stays 0 even when the last step, starting the stream, fails. A failed start
        // must not look like a recording that took place.
        EXPECT_EQ(state.sample_rate, 0u) << c.name;
    }
    VoiceRecorderState state;
    // No audio input at all is reported like a missing device.
    EXPECT_EQ(start_recording(state, nullptr).error(), "No microphone found");
}

TEST_F(Recorder, StreamErrorsArePrintedAndRecordingGoesOn) {
    start({10, 1, SampleFormat::I16});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(audio_.raise_error("device unplugged"));
    // The whole output is compared, so the error must be printed once and with nothing around it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "voice input stream error: device unplugged\n");
    EXPECT_TRUE(recording_active(state_));
    ASSERT_TRUE(audio_.play(std::vector<std::int16_t>{1}));
    EXPECT_EQ(samples_of(*stop_recording(state_)).size(), 1u);
}

TEST_F(Recorder, ScriptedBlocksPlayWhenTheStreamStarts) {
    // The blocks play as the stream starts, so the recorder must clear its buffer and pause flag
    // before that moment. Clearing them afterwards would lose these samples.
    audio_.script({std::vector<std::int16_t>{1, 2}, std::vector<std::int16_t>{3}});
    start({10, 1, SampleFormat::I16});
    EXPECT_EQ(samples_of(*stop_recording(state_)), (std::vector<std::int16_t>{1, 2, 3}));
}

}  // namespace
}  // namespace tavimore::voice
