/*
 * Pins which providers transcribe a recording and who decodes its base64. Each test first hands
 * over text that is not valid base64, so the answer tells whether that path looked at the data:
 * mock, local, Ollama and Anthropic answer without reading it, OpenAI rejects it before sending a
 * request, and the managed service receives it unchanged.
 */
#include "ai/transcription.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace tavimore::ai {
namespace {

using testing::Harness;

TEST(TranscribeAudio, DispatchesByProvider) {
    Harness h;
    const struct {
        const char* provider;
        Result<std::string> expected;
    } cases[] = {
        {"mock", kSampleTranscript},
        {"local", kSampleTranscript},
        {"ollama", fail("Audio transcription isn't available on Ollama. Use OpenAI or Tavimore Managed AI.")},
        {"anthropic", fail("Audio transcription isn't available on Anthropic. Use OpenAI or Tavimore Managed AI.")},
    };
    for (const auto& c : cases) EXPECT_EQ(transcribe_audio(h.app, "not base64!", "audio/wav", h.settings(c.provider), std::nullopt), c.expected) << c.provider;
    EXPECT_EQ(h.server.request_count(), 0u);
}

TEST(TranscribeAudio, OpenAiDecodesTheRecordingFirst) {
    Harness h;
    const auto bad = transcribe_audio(h.app, "not base64!", "audio/wav", h.settings("openai"), std::nullopt);
    ASSERT_FALSE(bad.has_value());
    // The characters "not" sit at offsets 0 to 2 and are valid base64, so the space at offset 3 is
    // the first one rejected.
    EXPECT_EQ(bad.error(), "bad audio data: invalid base64 character at offset 3");
    EXPECT_EQ(h.server.request_count(), 0u);

    h.server.script("POST", "/v1/audio/transcriptions", test::Reply{200, R"({"text":"hello"})"});
    EXPECT_EQ(transcribe_audio(h.app, "UklGRg==", "audio/wav", h.settings("openai"), "en"), "hello");
    // "UklGRg==" decodes to the four bytes "RIFF"; seeing them in the first form part shows that
    // raw audio is uploaded, not base64 text.
    EXPECT_EQ(h.server.requests().at(0).parts.at(0).data, "RIFF");
}

TEST(TranscribeAudio, ManagedGetsTheRecordingStillEncoded) {
    Harness h;
    EXPECT_EQ(transcribe_audio(h.app, "not base64!", "audio/webm", h.settings("managed"), "nl"), "managed answer");
    ASSERT_EQ(h.managed.calls.size(), 1u);
    EXPECT_EQ(h.managed.calls[0].kind, "transcribe");
    EXPECT_EQ(h.managed.calls[0].args, (std::vector<std::optional<std::string>>{"not base64!", "audio/webm", "nl"}));
}

}  // namespace
}  // namespace tavimore::ai
