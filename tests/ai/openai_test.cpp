/*
 * Drives the OpenAI calls for text, images, transcription and model listing against a scripted
 * server. The usual path is to build a Harness, script a reply, make the call with h.app and
 * settings, then check the result, the captured request and the pairs in h.usage. The script has
 * to be in place before the call, and a new Harness keeps the counts of one case out of the next.
 * Reply parsing, error text and the choice of model or file extension are also tested directly,
 * through tables of input and expected output.
 */
#include "ai/openai.h"

#include <gtest/gtest.h>

#include "ai/prompts.h"
#include "harness.h"

namespace tavimore::ai {
namespace {

using testing::Harness;
using nlohmann::json;

TEST(OpenAiText, SendsTheExactRequestAndRecordsUsage) {
    Harness h;
    // The padding inside output_text is deliberate: the answer must come back trimmed, as "Hi
    // there".
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"  Hi there  ","usage":{"input_tokens":12,"output_tokens":5}})"});
    const auto answer = openai_run_text(h.app, "expand", "Hello", h.settings("openai"), std::nullopt);
    ASSERT_EQ(answer, "Hi there");

    ASSERT_EQ(h.server.request_count(), 1u);
    const auto request = h.server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/responses");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-openai-test");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Comparing whole JSON objects makes an additional or missing field fail the test, while the
    // order of the keys does not matter.
    EXPECT_EQ(json::parse(request.body), (json{{"model", "gpt-4o-mini"},
                                               {"instructions", builtin_action_prompt("expand", "")},
                                               {"input", "Hello"},
                                               {"max_output_tokens", 700}}));
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{12, 5}}));
}

TEST(OpenAiText, TranslateInstructionGetsTheTargetLanguage) {
    Harness h;
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"ok"})"});
    AiSettings settings = h.settings("openai", "gpt-4.1");
    settings.translate_to = "  French ";
    ASSERT_TRUE(openai_run_text(h.app, "translate", "Hallo", settings, " Make it formal").has_value());
    // The custom instruction replaces the built-in prompt and keeps its leading space, but the
    // target language is trimmed: "  French " becomes "French" in the added line.
    EXPECT_EQ(h.last_body()["instructions"], " Make it formal\n\nTarget language: French");
    EXPECT_EQ(h.last_body()["model"], "gpt-4.1");
}

TEST(OpenAiText, UsageFollowsTheCountingRule) {
    // An empty optional means that nothing is recorded, which differs from a recorded pair of
    // zeros. A reply without a usage member records nothing, whereas "usage":"lots" still records
    // {0, 0}. Each count falls back to 0 on its own, so 1.5 and 3 give {0, 3}. A negative integer
    // is kept, and 18446744073709551615 becomes 0 because it does not fit a signed 64-bit integer.
    const struct {
        const char* reply;
        std::optional<std::pair<std::int64_t, std::int64_t>> recorded;
    } cases[] = {
        {R"({"output_text":"x"})", std::nullopt},
        {R"({"output_text":"x","usage":{"input_tokens":1.5,"output_tokens":3}})", std::pair<std::int64_t, std::int64_t>{0, 3}},
        {R"({"output_text":"x","usage":"lots"})", std::pair<std::int64_t, std::int64_t>{0, 0}},
        {R"({"output_text":"x","usage":{"input_tokens":-4,"output_tokens":18446744073709551615}})", std::pair<std::int64_t, std::int64_t>{-4, 0}},
        {R"({"output_text":"x","usage":{"input_tokens":"7"}})", std::pair<std::int64_t, std::int64_t>{0, 0}},
        // Counted even when the reply has no text.
        {R"({"usage":{"input_tokens":2,"output_tokens":0}})", std::pair<std::int64_t, std::int64_t>{2, 0}},
    };
    for (const auto& c : cases) {
        // A fresh harness per case lets the check below demand exactly one recorded pair, or none.
        Harness h;
        h.server.script("POST", "/v1/responses", test::Reply{200, c.reply});
        (void)openai_run_text(h.app, "expand", "x", h.settings("openai"), std::nullopt);
        if (c.recorded) {
            EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{*c.recorded})) << c.reply;
        } else {
            EXPECT_TRUE(h.usage.empty()) << c.reply;
        }
    }
}

TEST(OpenAiOutputText, WalksTheReply) {
    const std::string note = "\n\n[Note: the response was cut off at the length limit and may be incomplete.]";
    // A non-blank output_text is used first; a blank one falls through to the output list. There,
    // text pieces are trimmed and joined with a line break, across items as well as within one.
    // Pieces that are blank or not strings are skipped, so "a", 5, "  " and "b" give "a\nb". The
    // cut-off note is added for max_output_tokens but not for content_filter, and a cut-off reply
    // without text becomes an error that suggests a remedy.
    const struct {
        const char* reply;
        Result<std::string> expected;
    } cases[] = {
        {R"({"output_text":"  answer "})", "answer"},
        {R"({"output_text":"   ","output":[{"content":[{"text":"  one "},{"text":"two  "}]}]})", "one\ntwo"},
        {R"({"output":[{"type":"reasoning"},{"content":[{"type":"x","text":"a"},{"text":5},{"text":"  "}]},{"content":[{"text":"b"}]}]})", "a\nb"},
        {R"({"output_text":"partial","incomplete_details":{"reason":"max_output_tokens"}})", "partial" + note},
        {R"({"output_text":"fine","incomplete_details":{"reason":"content_filter"}})", "fine"},
        {R"({"incomplete_details":{"reason":"max_output_tokens"}})",
         fail("The response was cut off at the length limit \u2014 try shorter input or a non-reasoning model.")},
        {R"({"output":[]})", fail("OpenAI response did not include output text.")},
        {R"([1,2])", fail("OpenAI response did not include output text.")},
    };
    for (const auto& c : cases) EXPECT_EQ(openai_output_text(Json::parse(c.reply)), c.expected) << c.reply;
}

TEST(OpenAiHttpError, UsesTheMessageOrTheBody) {
    // A message found in the error object is quoted alone, and an empty message leaves just the
    // status, without a colon. Otherwise the trimmed body is quoted. Long bodies are shortened:
    // 2000 characters become the first 500 followed by an ellipsis, written here as its three
    // UTF-8 bytes.
    const struct {
        long status;
        std::string body;
        std::string expected;
    } cases[] = {
        {401, R"({"error":{"message":"Incorrect API key provided"}})", "OpenAI request failed with HTTP 401: Incorrect API key provided"},
        {400, R"({"error":{"message":""}})", "OpenAI request failed with HTTP 400"},
        {500, "", "OpenAI request failed with HTTP 500"},
        {502, "  <html>Bad gateway</html>\n", "OpenAI request failed with HTTP 502: <html>Bad gateway</html>"},
        {429, R"({"error":"flat"})", R"(OpenAI request failed with HTTP 429: {"error":"flat"})"},
        {503, std::string(2000, 'x'), "OpenAI request failed with HTTP 503: " + std::string(500, 'x') + "\xE2\x80\xA6"},
    };
    for (const auto& c : cases) EXPECT_EQ(openai_http_error(c.status, c.body), c.expected) << c.body;
}

TEST(OpenAiModel, DefaultsOnlyForAutoOrBlank) {
    // Blank input counts as unset, but other names pass through untouched, with no trimming or
    // case folding. That is why " auto" and "Auto" come back as they are instead of selecting the
    // default.
    const std::pair<const char*, const char*> cases[] = {
        {"auto", "gpt-4o-mini"}, {"", "gpt-4o-mini"}, {"   ", "gpt-4o-mini"}, {"Auto", "Auto"}, {" auto", " auto"}, {"gpt-4.1", "gpt-4.1"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(openai_model_or_default(in), out) << in;
}

TEST(OpenAiImage, SendsThePromptTwiceAndTheImage) {
    Harness h;
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"A cat"})"});
    ASSERT_EQ(openai_run_image(h.app, "translate", "data:image/png;base64,AAAA", h.settings("openai"), "Name it"), "A cat");
    // The prompt travels both as the instructions and as an input_text part placed before the
    // image, so a change to the prompt has to reach both places.
    const json expected_input = json::array(
        {{{"role", "user"},
          {"content", json::array({{{"type", "input_text"}, {"text", "Name it"}}, {{"type", "input_image"}, {"image_url", "data:image/png;base64,AAAA"}}})}}});
    const json body = h.last_body();
    EXPECT_EQ(body["instructions"], "Name it");  // no target-language line for images
    EXPECT_EQ(body["input"], expected_input);
    EXPECT_EQ(body["max_output_tokens"], 2048);
    EXPECT_EQ(body["model"], "gpt-4o-mini");
}

TEST(OpenAiTranscribe, SendsTheFormInOrder) {
    Harness h;
    h.server.script("POST", "/v1/audio/transcriptions", test::Reply{200, R"({"text":" spoken words "})"});
    const std::vector<std::uint8_t> audio = {'R', 'I', 'F', 'F', 0, 1};
    // The model name is trimmed before it is sent, but the transcript is returned with its outer
    // spaces, unlike the answers of the text call.
    ASSERT_EQ(openai_transcribe(h.app, audio, "audio/x-wav", h.settings("openai", " gpt-4o-transcribe "), "de"), " spoken words ");

    const auto request = h.server.requests().at(0);
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-openai-test");
    ASSERT_EQ(request.parts.size(), 4u);
    EXPECT_EQ(request.parts[0].name, "file");
    EXPECT_EQ(request.parts[0].filename, "audio.wav");
    EXPECT_EQ(request.parts[0].content_type, "audio/x-wav");
    // The explicit length of 6 is needed because the data holds a zero byte; building the string
    // from the literal alone would stop after "RIFF".
    EXPECT_EQ(request.parts[0].data, std::string("RIFF\0\1", 6));
    EXPECT_EQ(request.parts[1].name, "model");
    EXPECT_EQ(request.parts[1].data, "gpt-4o-transcribe");
    EXPECT_EQ(request.parts[2].name, "response_format");
    EXPECT_EQ(request.parts[2].data, "json");
    EXPECT_EQ(request.parts[3].name, "language");
    EXPECT_EQ(request.parts[3].data, "de");
    EXPECT_TRUE(h.usage.empty());
}

TEST(OpenAiTranscribe, PicksExtensionModelAndLanguagePart) {
    // Matching is case-sensitive and webm is the fallback, so "AUDIO/WAV" and an empty type both
    // give webm. A codecs parameter does not change the result for webm.
    const std::pair<const char*, const char*> extensions[] = {
        {"audio/webm", "webm"}, {"audio/webm;codecs=opus", "webm"}, {"audio/mpeg", "mp3"}, {"audio/mp3", "mp3"}, {"audio/wav", "wav"},
        {"audio/x-wav", "wav"}, {"audio/ogg", "ogg"},  {"audio/mp4", "m4a"},  {"audio/m4a", "m4a"}, {"AUDIO/WAV", "webm"}, {"", "webm"}};
    for (const auto& [mime, extension] : extensions) EXPECT_EQ(audio_file_extension(mime), extension) << mime;
    // The settings may name a chat model such as gpt-4o-mini, which is replaced by whisper-1 here;
    // the two transcription models listed are kept, after trimming.
    const std::pair<const char*, const char*> models[] = {
        {"gpt-4o-mini-transcribe", "gpt-4o-mini-transcribe"}, {" whisper-1 ", "whisper-1"}, {"gpt-4o-mini", "whisper-1"}, {"auto", "whisper-1"}, {"", "whisper-1"}};
    for (const auto& [in, out] : models) EXPECT_EQ(openai_transcription_model(in), out) << in;

    Harness h;
    h.server.script("POST", "/v1/audio/transcriptions", test::Reply{200, R"({"text":""})"});
    // An empty transcript is a valid result, not an error: the text member exists and is a string.
    // The next test covers replies where it is absent or has another type.
    EXPECT_EQ(openai_transcribe(h.app, {1}, "audio/webm;codecs=opus", h.settings("openai"), "   "), "");
    const auto request = h.server.requests().at(0);
    ASSERT_EQ(request.parts.size(), 3u);  // blank language: no part
    EXPECT_EQ(request.parts[0].filename, "audio.webm");
    EXPECT_EQ(request.parts[0].content_type, "audio/webm;codecs=opus");
}

TEST(OpenAiTranscribe, ReplyWithoutTextIsAnError) {
    for (const char* reply : {R"({"transcript":"x"})", "not json", R"({"text":5})"}) {
        Harness h;
        h.server.script("POST", "/v1/audio/transcriptions", test::Reply{200, reply});
        EXPECT_EQ(openai_transcribe(h.app, {1}, "audio/wav", h.settings("openai"), std::nullopt).error(), "OpenAI transcription returned no text.");
    }
    Harness h;
    // The line break would end the part's Content-Type header early, so the form is refused while
    // it is being built and the request count stays at zero.
    EXPECT_EQ(openai_transcribe(h.app, {1}, "audio/wav\r\nX: y", h.settings("openai"), std::nullopt).error(),
              "audio part error: the media type holds a line break");
    EXPECT_EQ(h.server.request_count(), 0u);
}

TEST(OpenAiModels, KeepsChatModelsSortedByBytes) {
    Harness h;
    // The list mixes ids to keep with near misses: a bare "o", "o2-x" and "o5" are dropped, as are
    // the audio preview and gpt-3.5-turbo. Entries whose id is missing or not a string are skipped
    // without failing the call.
    h.server.script("GET", "/v1/models", test::Reply{200, R"({"data":[{"id":"gpt-4o"},{"id":"text-embedding-3-small"},{"id":"GPT-5"},
        {"id":"o3-mini"},{"id":"tts-1"},{"id":"o"},{"id":"o2-x"},{"id":"o5"},{"id":"chatgpt-4o-latest"},{"id":"gpt-4o-audio-preview"},
        {"id":"dall-e-3"},{"id":"omni-moderation-latest"},{"id":5},{"name":"x"},{"id":"gpt-4o"},{"id":"gpt-3.5-turbo"},{"id":"o1"}]})"});
    // Byte order puts upper case first, so "GPT-5" precedes "chatgpt-4o-latest". The id that was
    // listed twice appears twice, since duplicates are not removed.
    EXPECT_EQ(fetch_openai_models(h.app),
              (std::vector<std::string>{"GPT-5", "chatgpt-4o-latest", "gpt-4o", "gpt-4o", "o1", "o3-mini"}));
    EXPECT_EQ(h.server.requests()[0].method, "GET");
    EXPECT_EQ(h.server.requests()[0].header("Authorization"), "Bearer sk-openai-test");
    EXPECT_TRUE(h.usage.empty());
}

TEST(OpenAiModels, MissingDataIsAnEmptyList) {
    Harness h;
    h.server.script("GET", "/v1/models", test::Reply{200, R"({"object":"list"})"});
    // A valid object without a data member counts as having no models, not as a failure.
    EXPECT_EQ(fetch_openai_models(h.app), std::vector<std::string>{});
}

TEST(OpenAiKey, MissingOrBrokenKeyStopsBeforeTheNetwork) {
    Harness h;
    (void)h.credentials.remove(platform::kCredentialService, "openai");
    // The message starts with the provider id in lower case, unlike the network errors, which say
    // "OpenAI".
    const std::string missing = "openai API key is not configured. Add one in Settings \u2192 AI.";
    EXPECT_EQ(openai_run_text(h.app, "expand", "x", h.settings("openai"), std::nullopt).error(), missing);
    EXPECT_EQ(openai_run_image(h.app, "expand", "data:", h.settings("openai"), std::nullopt).error(), missing);
    EXPECT_EQ(openai_transcribe(h.app, {1}, "audio/wav", h.settings("openai"), std::nullopt).error(), missing);
    EXPECT_EQ(fetch_openai_models(h.app).error(), missing);

    (void)h.credentials.write(platform::kCredentialService, "openai", "sk-one\r\nX-Injected: yes");
    // A stored key with a line break is not reported as missing. It fails when the request is made
    // and so takes the "Could not reach" text, yet nothing arrives at the server.
    const auto injected = openai_run_text(h.app, "expand", "x", h.settings("openai"), std::nullopt);
    ASSERT_FALSE(injected.has_value());
    EXPECT_TRUE(injected.error().starts_with("Could not reach OpenAI: ")) << injected.error();
    EXPECT_EQ(h.server.request_count(), 0u);
}

}  // namespace
}  // namespace tavimore::ai
