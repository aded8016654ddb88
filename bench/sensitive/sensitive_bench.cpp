// looks_sensitive on 1 MiB of ordinary text (goal: under 5 ms) and on 100 KiB crafted against the slowest
// patterns and against the anchor scan that narrows their search (goal: under 20 ms). Baseline: one memchr pass
// over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sensitive/looks_sensitive.h"

namespace {

using tavimore::sensitive::looks_sensitive;

constexpr std::size_t kOneMiB = std::size_t{1} << 20;
constexpr std::size_t kCraftedBytes = 100 * 1024;

// Sentences from a fixed vocabulary with punctuation, numbers and line breaks; links and e-mail addresses
// now and then when asked for.
std::string prose(std::size_t bytes, bool with_links) {
    static const std::vector<std::string> words = {
        "the", "report", "is", "due", "on", "Friday", "please", "review", "attached", "draft", "and", "send",
        "comments", "before", "meeting", "budget", "numbers", "for", "quarter", "team", "will", "discuss",
        "results", "with", "customers", "next", "week", "thanks", "everyone", "update", "schedule", "project",
        "delivery", "was", "delayed", "because", "supplier", "changed", "plans", "we", "need", "approval",
        "from", "management", "café", "naïve", "Größe", "résumé", "über"};
    std::mt19937 random(42);
    std::string text;
    int sentence = 0;
    while (text.size() < bytes) {
        const auto length = 6 + random() % 12;
        for (std::size_t i = 0; i < length; ++i) {
            text += words[random() % words.size()];
            text += (i + 1 == length) ? ". " : (random() % 9 == 0 ? ", " : " ");
        }
        if (++sentence % 5 == 0) text += "(ref " + std::to_string(random() % 10000) + ")\n";
        if (with_links && sentence % 40 == 0) text += "See https://example.com/docs/page?id=7 or mail anna@example.org.\n";
    }
    text.resize(bytes);
    return text;
}

std::string repeat(const std::string& unit, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += unit;
    return text;
}

void run_baseline(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(text.data(), 0, text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void run_check(benchmark::State& state, const std::string& text, bool expected) {
    if (looks_sensitive(text) != expected) state.SkipWithError("unexpected verdict");
    for (auto _ : state) benchmark::DoNotOptimize(looks_sensitive(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

const std::string& ordinary_prose() {
    static const std::string text = prose(kOneMiB, false);
    return text;
}
const std::string& ordinary_with_links() {
    static const std::string text = prose(kOneMiB, true);
    return text;
}
// Settings and log lines: a ":" or "=" every few words, labels that come close to the patterns' own.
const std::string& key_value_lines() {
    static const std::string text = repeat(
        "timeout = 30\nuser: anna\nkey points: see notes\ntoken count=512 (secret santa list)\n"
        "password reset mail sent at 12:45\nurl=https://example.com/a?b=c\n", kOneMiB);
    return text;
}

void BM_Baseline_Memchr_1MiB(benchmark::State& state) { run_baseline(state, ordinary_prose()); }
BENCHMARK(BM_Baseline_Memchr_1MiB)->Unit(benchmark::kMillisecond);

void BM_LooksSensitive_Prose_1MiB(benchmark::State& state) { run_check(state, ordinary_prose(), false); }
BENCHMARK(BM_LooksSensitive_Prose_1MiB)->Unit(benchmark::kMillisecond);

void BM_LooksSensitive_ProseWithLinks_1MiB(benchmark::State& state) { run_check(state, ordinary_with_links(), false); }
BENCHMARK(BM_LooksSensitive_ProseWithLinks_1MiB)->Unit(benchmark::kMillisecond);

// Not a goal: text dense with anchors shows the narrowed search costs no more than a full one.
void BM_LooksSensitive_KeyValueLines_1MiB(benchmark::State& state) { run_check(state, key_value_lines(), false); }
BENCHMARK(BM_LooksSensitive_KeyValueLines_1MiB)->Unit(benchmark::kMillisecond);

// Texts that once made a pattern rescan a long run from many starts, or split a run of spaces many ways.
const std::vector<std::pair<std::string, std::string>>& crafted() {
    static const std::vector<std::pair<std::string, std::string>> texts = {
        {"url_scheme_starts", repeat("a.", kCraftedBytes) + "a://x @"},
        {"jwt_starts", repeat("-eyJ", kCraftedBytes) + ".x"},
        {"basic_auth_spaces", "authorization:" + repeat(" ", kCraftedBytes) + "x"},
        {"labeled_secret_short_values", repeat("api_key=abcdefghijklmno ", kCraftedBytes)},
        {"label_then_long_white_space", "aws_secret_access_key" + repeat(" \u3000", kCraftedBytes) + "=x"},
        {"separators_after_white_space", repeat("secret \t =", kCraftedBytes)},
        {"dense_separators", repeat("a:=", kCraftedBytes)},
        {"scheme_anchors", repeat("ab://", kCraftedBytes)},
        {"jwt_anchor_runs", repeat("eyJ", kCraftedBytes) + ". "},
    };
    return texts;
}

void BM_Baseline_Memchr_100KiB(benchmark::State& state) { run_baseline(state, crafted()[0].second); }
BENCHMARK(BM_Baseline_Memchr_100KiB)->Unit(benchmark::kMicrosecond);

void BM_LooksSensitive_Crafted_100KiB(benchmark::State& state) {
    const auto& [name, text] = crafted()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(name);
    run_check(state, text, false);
}
BENCHMARK(BM_LooksSensitive_Crafted_100KiB)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
