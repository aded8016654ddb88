#include "ai/keys.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_credentials.h"

namespace tavimore::ai {
namespace {

using platform::kCredentialService;

TEST(ApiKeys, StoreReportLoadAndRemove) {
    platform::sim::SimCredentialStore store;
    EXPECT_FALSE(has_api_key(store, "openai"));
    ASSERT_TRUE(set_api_key(store, "openai", "  sk-blanks  ").has_value());
    EXPECT_TRUE(has_api_key(store, "openai"));
    EXPECT_EQ(store.peek(kCredentialService, "openai"), "  sk-blanks  ");
    EXPECT_EQ(load_api_key(store, "openai"), "  sk-blanks  ");

    ASSERT_TRUE(set_api_key(store, "openai", "").has_value());  // empty removes
    EXPECT_FALSE(has_api_key(store, "openai"));
    EXPECT_FALSE(store.peek(kCredentialService, "openai").has_value());

    ASSERT_TRUE(set_api_key(store, "ollama", "o").has_value());
    ASSERT_TRUE(delete_api_key(store, "ollama").has_value());
    EXPECT_FALSE(has_api_key(store, "ollama"));
    EXPECT_TRUE(delete_api_key(store, "ollama").has_value());      // nothing stored: still fine
    EXPECT_TRUE(set_api_key(store, "anthropic", "").has_value());  // nothing stored: still fine
    EXPECT_FALSE(has_api_key(store, "anthropic"));
}

TEST(ApiKeys, RefusesOtherProviderIds) {
    platform::sim::SimCredentialStore store;
    for (const char* provider : {"OpenAI", "managed", "mock", ""}) {
        EXPECT_EQ(set_api_key(store, provider, "k").error(), "Unknown provider.") << provider;
        EXPECT_EQ(delete_api_key(store, provider).error(), "Unknown provider.") << provider;
        EXPECT_FALSE(has_api_key(store, provider)) << provider;
    }
    EXPECT_EQ(load_api_key(store, "managed").error(), "managed API key is not configured. Add one in Settings \u2192 AI.");
    EXPECT_EQ(load_api_key(store, "openai").error(), "openai API key is not configured. Add one in Settings \u2192 AI.");
}

TEST(ApiKeys, FailingStoreGivesItsTexts) {
    platform::sim::SimCredentialStore store;
    ASSERT_TRUE(set_api_key(store, "openai", "k").has_value());
    store.fail_with("locked collection");
    EXPECT_EQ(set_api_key(store, "openai", "new").error(), "keyring set error: locked collection");
    EXPECT_EQ(load_api_key(store, "openai").error(), "Couldn't read the saved openai API key from the OS keyring: locked collection");
    EXPECT_FALSE(has_api_key(store, "openai"));
    EXPECT_TRUE(delete_api_key(store, "openai").has_value());  // a failed deletion is not reported
    store.fail_with(std::nullopt);
    EXPECT_EQ(load_api_key(store, "openai"), "k");  // the failures changed nothing
}

}  // namespace
}  // namespace tavimore::ai
