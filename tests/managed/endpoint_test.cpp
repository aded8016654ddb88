/*
 * Checks how a base address and a key become an endpoint, and which errors come back when they
 * cannot. The first tests pass both values straight to validate_endpoint. The DeploymentFile tests
 * write deployment.json into a temporary directory and go through load_managed_endpoint, where the
 * address in the file meets the same rules.
 */
#include "managed/endpoint.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tavimore::managed {
namespace {

TEST(Endpoint, BaseAddressTable) {
    struct Case {
        const char* base;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"https://abc.supabase.co", "https://abc.supabase.co"},
        {"https://abc.supabase.co/", "https://abc.supabase.co"},
        {"https://abc.supabase.co:8443", "https://abc.supabase.co:8443"},
        {"http://127.0.0.1:5555", "http://127.0.0.1:5555"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"http://abc.supabase.co", nullptr},
        {"http://localhost:5555", nullptr},
        {"http://127.0.0.1.evil.com", nullptr},
        {"https://abc.supabase.co/functions", nullptr},
        {"https://abc.supabase.co?x=1", nullptr},
        {"https://user:pw@abc.supabase.co", nullptr},
        {"https://abc.supabase.co:", nullptr},
        {"https://", nullptr},
        {"ftp://abc.supabase.co", nullptr},
        {"https://abc.supabase.co\r\nX: y", nullptr},
    };
    for (const auto& c : cases) {
        auto endpoint = validate_endpoint(c.base, "key");
        if (c.expected) {
            ASSERT_TRUE(endpoint) << c.base << ": " << endpoint.error();
            EXPECT_EQ(endpoint->base_url, c.expected);
            // With the trailing slash gone, a path that starts with a slash can be appended
            // without doubling it.
            EXPECT_EQ(endpoint->url("/auth/v1/otp"), std::string(c.expected) + "/auth/v1/otp");
        } else {
            ASSERT_FALSE(endpoint) << c.base;
            EXPECT_TRUE(endpoint.error().starts_with("Tavimore Managed AI isn't configured: ")) << endpoint.error();
        }
    }
}

// If either value is empty the answer is exactly kNotConfigured.
TEST(Endpoint, MissingSettingsMeanNotConfigured) {
    EXPECT_EQ(validate_endpoint("", "key"), std::unexpected(std::string(kNotConfigured)));
    EXPECT_EQ(validate_endpoint("https://a.example", ""), std::unexpected(std::string(kNotConfigured)));
}

// The key is sent as a header value, where a line break would start a new header. Dots, hyphens
// and underscores are allowed.
TEST(Endpoint, KeyMustBeSafeInAHeader) {
    EXPECT_TRUE(validate_endpoint("https://a.example", "eyJhbGciOi.JIUzI1-NiIs_In"));
    EXPECT_FALSE(validate_endpoint("https://a.example", "key\r\nX-Evil: 1"));
    EXPECT_FALSE(validate_endpoint("https://a.example", "key with space"));
}

class DeploymentFile : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader reads it. Opening it again replaces the earlier content.
    void write(const std::string& text) { std::ofstream(dir / "deployment.json") << text; }
    // Must stay above dir, which refers to the path inside it; members are initialised in the
    // order they are declared.
    tavimore::testing::TempDir tmp;
    const std::filesystem::path& dir = tmp.path();
};

TEST_F(DeploymentFile, WithoutFileTheBuildSettingsApply) {
    // This build sets none, so the service is not configured.
    EXPECT_EQ(load_managed_endpoint(dir), std::unexpected(std::string(kNotConfigured)));
    // No directory at all gives the same answer as a directory without the file.
    EXPECT_EQ(load_managed_endpoint(std::nullopt), std::unexpected(std::string(kNotConfigured)));
}

TEST_F(DeploymentFile, FileProvidesBothSettings) {
    write(R"({"managed_base_url":"https://abc.supabase.co/","managed_anon_key":"public-key"})");
    auto endpoint = load_managed_endpoint(dir);
    ASSERT_TRUE(endpoint) << endpoint.error();
    // The slash at the end of the file's address is dropped, as in the address table.
    EXPECT_EQ(endpoint->base_url, "https://abc.supabase.co");
    EXPECT_EQ(endpoint->anon_key, "public-key");
}

TEST_F(DeploymentFile, BrokenFilesAreClearErrors) {
    // In order: text that is not JSON, an array instead of an object, a number as the address, and
    // a plain http address to a remote host.
    for (const char* text : {"{not json", "[]", R"({"managed_base_url":5,"managed_anon_key":"k"})",
                             R"({"managed_base_url":"http://example.com","managed_anon_key":"k"})"}) {
        write(text);
        auto endpoint = load_managed_endpoint(dir);
        ASSERT_FALSE(endpoint) << text;
        EXPECT_TRUE(endpoint.error().starts_with("Tavimore Managed AI isn't configured: ")) << endpoint.error();
    }
}

}  // namespace
}  // namespace tavimore::managed
