#include "sensitive/looks_sensitive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/json.h"
#include "sensitive/pattern_defs.h"
#include "source_file.h"

namespace tavimore::sensitive {
namespace {

TEST(BuiltinPatterns, AreTheConfigFileTwentyOneEntriesInOrder) {
    EXPECT_EQ(builtin_patterns_json(), testing::read_source_file("config/sensitive_patterns.json"));
    auto defs = parse_pattern_defs(builtin_patterns_json());
    ASSERT_TRUE(defs);
    const char* ids[] = {"labeled-password", "labeled-secret", "bearer-token", "basic-auth-header",
                         "openai-key", "anthropic-key", "stripe-secret-key", "stripe-restricted-key",
                         "github-classic-pat", "github-fine-grained-pat", "gitlab-token", "slack-token",
                         "slack-app-token", "aws-access-key", "aws-session-key", "google-api-key",
                         "google-oauth-client-secret", "sendgrid-key", "jwt", "pem-private-key",
                         "url-with-credentials"};
    ASSERT_EQ(defs->size(), std::size(ids));
    for (std::size_t i = 0; i < defs->size(); ++i) {
        EXPECT_EQ((*defs)[i].id, ids[i]);
        EXPECT_TRUE((*defs)[i].flags == "i" || (*defs)[i].flags.empty()) << (*defs)[i].id;
    }
}

// Ordinary prose of any size stays well inside the match limit, so it is not refused by accident.
TEST(LooksSensitive, LargeOrdinaryTextIsNotSensitive) {
    const std::string line =
        "Please review the attached draft; the key points are in section 3 (budget: 4,500 EUR), "
        "see https://example.com/docs and mail anna@example.org before Friday. Token counts vary.\n";
    std::string text;
    while (text.size() < (1u << 20)) text += line;
    EXPECT_FALSE(looks_sensitive(text));
    EXPECT_TRUE(looks_sensitive(text + "password: hunter22"));
}

TEST(LooksSensitive, ConcurrentCallersAllGetTheRightAnswer) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 200; ++i) {
                bool secret = (i + t) % 2 == 0;
                std::string text = secret ? "token ghp_" + std::string(36, 'a') : "just words " + std::to_string(i);
                if (looks_sensitive(text) != secret) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tavimore::sensitive
