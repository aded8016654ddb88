// The history commands through the command machinery on the simulated desktop: argument decoding, the
// managed database, and error texts as the front end receives them.
#include <gtest/gtest.h>

#include <future>

#include "db/ai_usage.h"
#include "db/database.h"
#include "db/text_history.h"
#include "main/glue.h"
#include "support/glue_harness.h"

namespace tavimore::app {
namespace {

// Gives each test a fresh harness with the history commands registered and a database in the
// harness's data directory. Calls go by command name with JSON arguments, so decoding and error
// texts are tested along with the work itself.
class HistoryGlue : public ::testing::Test {
protected:
    // The commands find the database through the application's managed state, so it must be there
    // before the first call.
    HistoryGlue() { glue_.handle().manage<db::Db>(db::open_history_database(glue_.data_dir()).value()); }

    framework::App::Answer call(const std::string& name, Json args = Json::object()) {
        return glue_.call(name, std::move(args));
    }

    // Must stay declared before sim_, which refers to the desktop inside it: members are
    // initialised in the order of their declaration.
    testing::GlueHarness glue_{add_history_commands};
    platform::sim::SimDesktop& sim_ = glue_.desktop();
};

TEST_F(HistoryGlue, SaveHistoryTakesItsOptionalArgumentsAbsentOrNull) {
    auto absent = call("save_history", {{"text", "first"}, {"sensitive", false}});
    ASSERT_TRUE(absent.ok) << absent.value;
    // The full answer is compared, which also shows that an unused reason is sent as null and not
    // left out.
    EXPECT_EQ(absent.value.dump(), R"({"kept":true,"id":1,"reason":null,"rowCount":1})");
    auto nulls = call("save_history", {{"text", "second"}, {"sensitive", false}, {"ignoredApps", nullptr},
                                       {"maxItems", nullptr}, {"source", nullptr}});
    ASSERT_TRUE(nulls.ok) << nulls.value;
    // An empty source is a value in its own right and is stored as it is; only an absent or null
    // one becomes "user".
    auto empty_source = call("save_history", {{"text", "third"}, {"sensitive", false}, {"source", ""}});
    ASSERT_TRUE(empty_source.ok);

    // The limit keeps the newest two of the three rows, newest first, so index 0 is "third" and
    // index 1 is "second", the one saved with a null source.
    auto listed = call("list_history", {{"limit", 2}});
    ASSERT_TRUE(listed.ok);
    ASSERT_EQ(listed.value.size(), 2u);
    EXPECT_EQ(listed.value[0]["text"], "third");
    EXPECT_EQ(listed.value[0]["source"], "");
    EXPECT_EQ(listed.value[1]["source"], "user");
    EXPECT_EQ(call("list_history").value.size(), 3u);
}

TEST_F(HistoryGlue, BadArgumentsRejectTheCallBeforeAnythingIsStored) {
    const struct {
        Json args;
        std::string error;
    } cases[] = {
        {{{"sensitive", false}}, "invalid args `text` for command `save_history`: command save_history missing required key text"},
        {{{"text", "x"}, {"sensitive", "true"}}, "invalid args `sensitive` for command `save_history`: invalid type"},
        {{{"text", "x"}, {"sensitive", false}, {"ignoredApps", Json::array({{{"id", "code"}}})}},
         "invalid args `ignoredApps` for command `save_history`: missing field `name`"},
        {{{"text", "x"}, {"sensitive", false}, {"maxItems", 2.5}}, "invalid args `maxItems` for command `save_history`: invalid type"},
    };
    for (const auto& c : cases) {
        auto answer = call("save_history", c.args);
        EXPECT_FALSE(answer.ok);
        // Only the beginning is compared, so a message may go on with further detail after the
        // expected text.
        EXPECT_TRUE(answer.value.get<std::string>().starts_with(c.error)) << answer.value;
    }
    // Had any of the rejected calls stored its text before failing, it would appear here.
    EXPECT_EQ(call("list_history").value.size(), 0u);
}

TEST_F(HistoryGlue, IgnoredApplicationsComeFromTheRegisteredDetection) {
    const Json ignored = Json::array({{{"name", "Vault"}, {"id", "vault"}, {"path", nullptr}}});
    auto before = call("save_history", {{"text", "copied"}, {"sensitive", false}, {"ignoredApps", ignored}});
    EXPECT_TRUE(before.value["kept"].get<bool>()) << "nothing is detected without the services";

    // Registered after the first call, yet the next one already uses it: the services are looked
    // up when a command runs, not when the commands are added.
    glue_.handle().manage<db::HistoryServices>(db::HistoryServices{
        [] { return std::optional<db::ForegroundApp>(db::ForegroundApp{"Vault", "vault", "/opt/vault/vault"}); }});
    auto refused = call("save_history", {{"text", "copied"}, {"sensitive", false}, {"ignoredApps", ignored}});
    ASSERT_TRUE(refused.ok);
    EXPECT_EQ(refused.value["reason"], "ignored app (Vault)");

    Json not_skipped = ignored;
    // Being on the list is not enough: an entry with skipHistory false lets the text through, and
    // one without the field, as above, counts as skipping.
    not_skipped[0]["skipHistory"] = false;
    auto kept = call("save_history", {{"text", "copied"}, {"sensitive", false}, {"ignoredApps", not_skipped}});
    EXPECT_TRUE(kept.value["kept"].get<bool>());
}

TEST_F(HistoryGlue, DeleteAndClearAnswerNull) {
    call("save_history", {{"text", "a"}, {"sensitive", false}});
    auto deleted = call("delete_history_item", {{"id", 1}});
    EXPECT_TRUE(deleted.ok);
    EXPECT_TRUE(deleted.value.is_null());
    // Deleting an id that does not exist is no error, whereas an id of the wrong type is refused
    // in the next call.
    EXPECT_TRUE(call("delete_history_item", {{"id", 42}}).ok);
    EXPECT_FALSE(call("delete_history_item", {{"id", "1"}}).ok);
    auto cleared = call("clear_history");
    EXPECT_TRUE(cleared.ok);
    EXPECT_TRUE(cleared.value.is_null());
}

TEST_F(HistoryGlue, ScreenshotsGoFromTheClipboardToTheHistoryAndBack) {
    auto nothing = call("save_screenshot_history");
    EXPECT_FALSE(nothing.ok);
    EXPECT_EQ(nothing.value, "clipboard error: No image on the clipboard.");

    // 4 * 2 pixels with 4 bytes each make the 32 bytes of the buffer.
    const platform::RgbaImage image{4, 2, std::vector<std::uint8_t>(32, 200)};
    ASSERT_TRUE(sim_.clipboard().write_image(image));
    auto saved = call("save_screenshot_history", {{"maxItems", nullptr}, {"avoidDuplicates", true}});
    ASSERT_TRUE(saved.ok) << saved.value;
    EXPECT_EQ(saved.value["id"], 1);
    // This call passes no avoidDuplicates and is still turned down, so leaving the argument out
    // works like passing true.
    EXPECT_EQ(call("save_screenshot_history").value["reason"], "duplicate image");
    EXPECT_EQ(call("list_history").value[0]["text"], "Screenshot 4\u00d72");

    // Replaces the image on the clipboard, so the image read back below can only have come from
    // the history.
    sim_.clipboard().put_text("something else");
    auto loaded = call("load_screenshot_to_clipboard", {{"id", 1}});
    ASSERT_TRUE(loaded.ok) << loaded.value;
    EXPECT_EQ(sim_.clipboard().read_image().value(), image);

    // An id without a stored screenshot is reported as a filesystem error, not as a database
    // error.
    auto missing = call("load_screenshot_to_clipboard", {{"id", 7}});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.value.get<std::string>().starts_with("filesystem error: ")) << missing.value;
}

TEST_F(HistoryGlue, UsageIsReadAndResetThroughTheCommands) {
    // Borrows the same Db that the commands use; the application keeps owning it. Usage recorded
    // directly through it is therefore visible to get_ai_usage.
    auto& db = *glue_.handle().try_state<db::Db>();
    ASSERT_TRUE(db::record_ai_usage(db, 120, 30));
    auto usage = call("get_ai_usage");
    ASSERT_TRUE(usage.ok);
    EXPECT_EQ(usage.value["requests"], 1);
    EXPECT_EQ(usage.value["inputTokens"], 120);
    EXPECT_EQ(usage.value["outputTokens"], 30);
    auto reset = call("reset_ai_usage_today");
    EXPECT_TRUE(reset.ok);
    EXPECT_TRUE(reset.value.is_null());
    EXPECT_EQ(call("get_ai_usage").value["requests"], 0);
}

}  // namespace
}  // namespace tavimore::app
