// The updater plugin through its commands, against a fake update server on 127.0.0.1 and keys made by
// Debian's minisign.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <numeric>
#include <thread>

#include "config/app_config.h"
#include "framework/app.h"
#include "image/base64.h"
#include "platform/sim/sim_desktop.h"
#include "support/as_nobody.h"
#include "support/fake_http_server.h"
#include "support/raw_socket_server.h"
#include "support/temp_dir.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/minisign_keys.h"
#include "updater/updater_plugin.h"

namespace tavimore::updater {
namespace {

using framework::App;
using framework::AppBuilder;
using testing::MinisignKeys;
using testing::read_text;
using testing::write_text;

// The configured key and the manifest's signatures carry the whole text of a minisign file in
// base64, comment lines included, and not just its key or signature line.
std::string base64(std::string_view text) {
    return image::encode_base64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The application with only the updater plugin, its settings pointing at the given endpoints and key.
class UpdaterApp {
public:
    // Builds the app completely before starting its loop thread, so a failed build throws with no
    // thread left to join. The stall limit defaults to the plugin's own constants; a test passes a
    // shorter one to see it expire.
    UpdaterApp(std::vector<std::string> endpoints, const std::string& public_key_text, std::filesystem::path program,
               net::Request::LowSpeed stall = {kStallBytesPerSecond, kStallTimeout})
        : desktop_({.virtual_time = true, .app_data_dir = data_.path(), .web = nullptr}) {
        auto context = config::build_generated_context(framework::AssetSet{});
        context.updater = {std::move(endpoints), base64(public_key_text), "quiet"};
        AppBuilder builder;
        builder.plugin(std::make_unique<UpdaterPlugin>(std::move(program), stall));
        auto built = builder.build(std::move(context), desktop_.desktop());
        if (!built || !built->app) throw std::runtime_error("build failed");
        app_ = std::move(built->app);
        // The thread keeps this, so the object must stay at the address where it was constructed.
        loop_ = std::thread([this] { app_->run(); });
    }
    // The loop has to be told to end before the join, or the join would wait forever. Joining here
    // also means the thread is finished before app_ and desktop_ are destroyed.
    ~UpdaterApp() {
        app_->handle().exit(0);
        loop_.join();
    }
    // Blocks until the command is answered, so a test that must act during a long command has to
    // make this call from another thread.
    App::Answer call(std::string_view command, Json args = Json::object(), std::string_view window = "main") {
        return app_->invoke(window, command, std::move(args)).get();
    }
    // Reads what the simulated window was sent. Progress for a call given {"channel": 7} is found
    // under the event name channel:7.
    std::vector<Json> events(std::string_view window, std::string_view event) {
        return desktop_.pages().payloads(window, event);
    }

private:
    // Declared first because desktop_ takes its path during construction. Destruction runs in
    // reverse, so the folder outlives the desktop and the app that use it.
    tavimore::testing::TempDir data_;
    platform::sim::SimDesktop desktop_;
    std::unique_ptr<App> app_;
    std::thread loop_;
};

// Joins a fake server, a key pair and an old program on disk. A test publishes an offer, builds an
// UpdaterApp on it and drives the plugin by commands, then judges the answers, the server's
// request log and the files in the program's folder.
class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        keys_ = MinisignKeys::make(temp_.path(), "update");
        payload_ = read_text(TAVIMORE_PAYLOAD);
        // The program gets a folder to itself, apart from the keys and signed files in temp_, so
        // that counting the folder's entries reveals leftovers of an update.
        program_ = temp_.path() / "bin" / "tavimore";
        std::filesystem::create_directories(program_.parent_path());
        write_text(program_, "the old program");
        ::chmod(program_.c_str(), 0755);
    }

    // Serves the manifest offering version with file (at /files/tavimore unless url says otherwise).
    void publish(const std::string& version, const std::string& file, const std::string& signature,
                 const std::string& platform = "linux-x86_64", const std::string& url = "") {
        // Kept as a member because a check's answer returns the manifest as rawJson, which is
        // compared with this value.
        manifest_ = {{"version", version},
                     {"notes", "Faster rewrites"},
                     {"pub_date", "2026-12-01T10:00:00Z"},
                     {"platforms",
                      {{platform,
                        {{"url", url.empty() ? server_.url() + "/files/tavimore" : url}, {"signature", base64(signature)}}}}}};
        manifest_reply_ = {200, manifest_.dump()};
        file_ = file;
        // The handlers are registered once and read the members at each request. A later publish,
        // or a direct change to manifest_reply_, therefore takes effect without scripting the
        // server again.
        if (scripted_) return;
        scripted_ = true;
        server_.script("GET", "/tavimore/latest.json", [this](const test::RecordedRequest&) { return manifest_reply_; });
        server_.script("GET", "/files/tavimore", [this](const test::RecordedRequest&) {
            return test::Reply{200, file_, "application/octet-stream"};
        });
    }
    // The payload signed by the update key as the release of version for platform.
    std::string signed_payload(bool legacy = false, const std::string& version = "0.9.20",
                               const std::string& platform = "linux-x86_64") {
        // Writes to temp_ and not beside the program, so that signing does not disturb
        // files_beside_program. The version and platform go into the trusted comment, for example
        // "tavimore 0.9.20 linux-x86_64", and must match what publish offers or the plugin refuses
        // the update.
        auto file = temp_.path() / "payload";
        write_text(file, payload_);
        return keys_.sign(file, legacy, release_comment(version, platform));
    }
    // The returned object is built directly in the caller's variable. That matters because its
    // loop thread holds this, and its thread and unique_ptr members rule out a copy. program_ is
    // copied at this point, so a test that changes it must do so first.
    UpdaterApp app() { return UpdaterApp({server_.url() + "/tavimore/latest.json"}, keys_.public_text(), program_); }
    // Whether the program file was asked for after the first `since` requests.
    bool file_was_asked(std::size_t since = 0) const {
        // since is a request count taken earlier and serves as an index into the log, so older
        // requests are skipped.
        auto requests = server_.requests();
        for (std::size_t i = since; i < requests.size(); ++i)
            if (requests[i].path == "/files/tavimore") return true;
        return false;
    }
    // Counts all entries, subfolders too. The program itself is one, so 1 means nothing was left
    // behind and 2 means a file is being written next to it.
    std::size_t files_beside_program() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(program_.parent_path()), {}));
    }
    // A server's reply of the file's first bytes, after which it sends nothing.
    std::string first_bytes_only() const {
        // Pairs a body of 20 bytes with the full payload size, so the downloader goes on expecting
        // more.
        return test::RawSocketServer::truncated_reply(payload_.substr(0, 20), payload_.size());
    }
    // The update's download from that server, begun: the call's answer to come, once the first bytes are reported.
    std::future<App::Answer> begin_held_download(UpdaterApp& updater, const test::RawSocketServer& held, Json& rid) {
        // The manifest comes from server_, while the file's address points at the held server. The
        // check runs first because the download needs the rid it hands out.
        publish("0.9.20", payload_, signed_payload(), "linux-x86_64", held.url() + "/files/tavimore");
        auto update = updater.call("plugin:updater|check");
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(update.ok) << update.value;
        rid = update.value["rid"];
        // updater is captured by reference and must outlive the future. A future from std::async
        // also waits in its destructor, so a caller has to cancel the download or else sit through
        // its stall time.
        auto done = std::async(std::launch::async, [&updater, rid] {
            return updater.call("plugin:updater|download_and_install", {{"onEvent", {{"channel", 1}}}, {"rid", rid}});
        });
        // Polls for at most 2000 times 10 ms, about 20 seconds, and then goes on without failing;
        // the caller's own expectations show whether the download began.
        for (int i = 0; i < 2000 && updater.events("main", "channel:1").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done;
    }

    tavimore::testing::TempDir temp_;
    test::FakeHttpServer server_;
    MinisignKeys keys_;
    std::string payload_;
    std::filesystem::path program_;
    Json manifest_;
    test::Reply manifest_reply_;
    std::string file_;
    bool scripted_ = false;
};

TEST_F(Updater, CheckOffersOnlyANewerVersion) {
    struct Case {
        std::string offered;
        bool allow_downgrades;
        bool offers;
    };
    // The running version is 0.9.19. An older version is offered only when downgrades are allowed,
    // the same version is not offered even then, and 1.0.0-beta.1 counts as newer although it is a
    // pre-release.
    for (const auto& c : {Case{"0.9.20", false, true}, Case{"0.9.19", false, false}, Case{"0.9.18", false, false},
                          Case{"0.9.18", true, true}, Case{"0.9.19", true, false}, Case{"1.0.0-beta.1", false, true}}) {
        // Signed for the version on offer; a signature naming another version would make
        // installable false.
        publish(c.offered, payload_, signed_payload(false, c.offered));
        auto updater = app();
        auto answer = updater.call("plugin:updater|check", {{"allowDowngrades", c.allow_downgrades}});
        ASSERT_TRUE(answer.ok) << answer.value;
        // Having nothing to offer is a successful answer holding null, not an error.
        if (!c.offers) {
            EXPECT_TRUE(answer.value.is_null()) << c.offered;
            continue;
        }
        EXPECT_TRUE(answer.value["rid"].is_number_unsigned());
        // The resource id has no fixed value, so it is checked for its type and taken out before
        // the rest is compared as a whole. An extra or missing field then fails the test.
        answer.value.erase("rid");
        EXPECT_EQ(answer.value, Json({{"currentVersion", "0.9.19"},
                                      {"version", c.offered},
                                      {"installable", true},
                                      {"date", "2026-12-01T10:00:00Z"},
                                      {"body", "Faster rewrites"},
                                      {"rawJson", manifest_}}));
    }
}

TEST_F(Updater, CheckFailuresAnswerAClearText) {
    // The offer is for another platform than the default target, so a plain check reaches a valid
    // manifest with no entry for it.
    publish("0.9.20", payload_, signed_payload(false, "0.9.20", "linux-aarch64"), "linux-aarch64");
    auto updater = app();
    struct Case {
        Json args;
        std::string error;
    };
    // The second case would smuggle in a further header line. Its manifest lacks linux-x86_64 too,
    // yet the answer names the header, so headers are judged before the platform is looked up.
    const Case cases[] = {
        {Json::object(), "the update manifest offers nothing for linux-x86_64"},
        {Json{{"headers", Json::array({Json::array({"X-Test", "a\r\nInjected: 1"})})}}, "a request header holds a line break or is malformed"},
    };
    for (const auto& c : cases) {
        auto answer = updater.call("plugin:updater|check", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.error);
    }
    // Another target picks its own entry, and request headers reach the server.
    auto answer = updater.call("plugin:updater|check", {{"target", "linux-aarch64"}, {"headers", Json::array({Json::array({"X-Channel", "beta"})})}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["version"], "0.9.20");
    // A check asks for the manifest and not for the file, so the last recorded request is the one
    // that carried the header.
    EXPECT_EQ(server_.requests().back().header("X-Channel"), "beta");

    // Only the reply changes from here on; the same running app is asked again and must fetch the
    // manifest anew for each check.
    manifest_reply_ = {500, "{}"};
    EXPECT_EQ(updater.call("plugin:updater|check").value, "the update server answered HTTP 500");
    manifest_reply_ = {200, "<html>"};
    EXPECT_EQ(updater.call("plugin:updater|check").value, "the update manifest is not a JSON object");
    // This is well-formed JSON, and an array. The answer speaks of depth and not of a missing
    // object, so the depth limit is applied before the type is looked at.
    manifest_reply_ = {200, std::string(100000, '[') + std::string(100000, ']')};
    EXPECT_EQ(updater.call("plugin:updater|check").value, "the update manifest is refused: nested deeper than 256 levels");
}

TEST_F(Updater, EndpointsAreTriedInOrderAndOnlyHttpsOrLoopbackIsAsked) {
    publish("0.9.20", payload_, signed_payload());
    // Both endpoints are refused, and the answer carries the reason of the last one. Loopback does
    // not excuse ftp, just as http does not pass for a remote host.
    UpdaterApp refused({"http://example.invalid/tavimore/latest.json", "ftp://127.0.0.1/latest.json"},
                       keys_.public_text(), program_);
    auto answer = refused.call("plugin:updater|check");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "refusing the update address ftp://127.0.0.1/latest.json: updates come over https only");
    // In the second address the part before the @ is user information and the host is
    // example.invalid. A test of the address's beginning alone would take it for loopback.
    for (std::string url : {"http://example.invalid/tavimore/latest.json", "http://127.0.0.1:1@example.invalid/latest.json"}) {
        UpdaterApp plain_http({url}, keys_.public_text(), program_);
        EXPECT_EQ(plain_http.call("plugin:updater|check").value,
                  "refusing the update address " + url + ": updates come over https only");
    }

    // Nothing listens on the first port, so the connection fails and the plugin has to move on to
    // the second endpoint.
    UpdaterApp second({"http://127.0.0.1:" + std::to_string(test::unused_loopback_port()) + "/tavimore/latest.json",
                       server_.url() + "/tavimore/latest.json"},
                      keys_.public_text(), program_);
    answer = second.call("plugin:updater|check");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["version"], "0.9.20");
}

TEST_F(Updater, DownloadAndInstallReportsProgressToTheCallerAndReplacesTheProgram) {
    for (bool legacy : {false, true}) {
        // The first pass leaves the payload in place of the program, so each pass puts the old
        // text back. Otherwise the second pass could succeed without replacing anything.
        write_text(program_, "the old program");
        publish("0.9.20", payload_, signed_payload(legacy));
        auto updater = app();
        auto update = updater.call("plugin:updater|check");
        ASSERT_TRUE(update.ok) << update.value;
        auto done = updater.call("plugin:updater|download_and_install",
                                 {{"onEvent", {{"channel", 7}}}, {"rid", update.value["rid"]}});
        ASSERT_TRUE(done.ok) << done.value;
        EXPECT_EQ(read_text(program_), payload_);
        struct stat info {};
        ::stat(program_.c_str(), &info);
        // The mask takes in the setuid, setgid and sticky bits as well, so the new file must have
        // exactly the mode SetUp gave the old one.
        EXPECT_EQ(info.st_mode & 07777, 0755u);

        auto events = updater.events("main", "channel:7");
        // At least one Started, one Progress and one Finished; the loop below relies on the first
        // and last being the other two kinds.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(), Json({{"event", "Started"}, {"data", {{"contentLength", payload_.size()}}}}));
        EXPECT_EQ(events.back(), Json({{"event", "Finished"}}));
        std::size_t received = 0;
        // Skips the first and last events: of five, it visits 1, 2 and 3. The chunk lengths are
        // increments and not running totals, so their sum must equal the file's size.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i]["event"], "Progress");
            received += events[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(received, payload_.size());
        EXPECT_TRUE(updater.events("voice", "channel:7").empty()) << "progress goes to the calling window only";
    }
}

TEST_F(Updater, AnyFailureRefusesTheUpdateAndWritesNothing) {
    auto other = MinisignKeys::make(temp_.path(), "other");
    auto payload_file = temp_.path() / "payload";
    write_text(payload_file, payload_);
    auto good = signed_payload();
    auto changed = payload_;
    // One flipped bit in the middle keeps the size and the ELF header, which leaves the signature
    // as the check that catches it.
    changed[changed.size() / 2] ^= 1;
    auto edited_comment = good;
    // The x goes in right after the label. The signature of the file still holds, so the refusal
    // rests on the signature that covers the trusted comment.
    edited_comment.insert(edited_comment.find("\ntrusted comment: ") + 18, "x");
    auto text_file = temp_.path() / "script";
    // Correctly signed as release 0.9.20, so this script passes the signature checks and is
    // stopped by the look at the file's format.
    write_text(text_file, "#!/bin/sh\necho 0.9.20\n");
    auto text_signature = keys_.sign(text_file, false, release_comment("0.9.20", "linux-x86_64"));
    // Sends 1000 bytes of the payload and then closes, so the download ends early with an error
    // rather than stalling.
    test::RawSocketServer truncated(test::RawSocketServer::truncated_reply(payload_.substr(0, 1000), payload_.size()),
                                    test::RawSocketServer::After::Close);

    struct Case {
        std::string name;
        std::string file;
        std::string signature;
        // Compared as a prefix, because the full text goes on with details such as key ids or the
        // network's own message.
        std::string error_start;
        std::string url = "";
        bool fetched = true;  // the file was asked for: what could be refused before was not
    };
    // The rows with fetched false can be judged from the signature's text alone: its key id, its
    // trusted comment and the signature over that comment. A changed file, a wrong format and a
    // broken transfer show up once bytes have arrived.
    const Case cases[] = {
        {"another key", payload_, other.sign(payload_file, false, release_comment("0.9.20", "linux-x86_64")),
         "the update's signature does not verify: the signature was made with key", "", false},
        // A genuine older release offered under a newer version: its signed comment gives it away.
        {"replayed old release", payload_, keys_.sign(payload_file, false, release_comment("0.9.19", "linux-x86_64")),
         "the update is signed as \"tavimore 0.9.19 linux-x86_64\", not as \"tavimore 0.9.20 linux-x86_64\"", "", false},
        {"release for another platform", payload_, keys_.sign(payload_file, false, release_comment("0.9.20", "linux-aarch64")),
         "the update is signed as \"tavimore 0.9.20 linux-aarch64\"", "", false},
        {"unnamed signature", payload_, keys_.sign(payload_file), "the update is signed as \"tavimore test\"", "", false},
        {"changed file", changed, good, "the update's signature does not verify: the signature does not match the file"},
        {"changed trusted comment", payload_, edited_comment,
         "the update's signature does not verify: the signature's trusted comment has been changed", "", false},
        {"not a program", "#!/bin/sh\necho 0.9.20\n", text_signature,
         "cannot replace " + program_.string() + ": the update is not an ELF program"},
        {"truncated download", payload_, good, "cannot download the update: ", truncated.url() + "/files/tavimore"},
    };
    for (const auto& c : cases) {
        // Taken before the case makes any request, so file_was_asked ignores what earlier cases
        // fetched from the same server.
        const auto since = server_.request_count();
        publish("0.9.20", c.file, c.signature, "linux-x86_64", c.url);
        auto updater = app();
        auto update = updater.call("plugin:updater|check");
        ASSERT_TRUE(update.ok) << c.name << ": " << update.value;
        // What its signature already shows is refused at the check, with the reason, and never offered.
        EXPECT_EQ(update.value["installable"], c.fetched) << c.name;
        // A missing refusal reads as an empty text, which starts with none of the expected
        // reasons. Both sides are therefore false when the case is refused after the download.
        EXPECT_EQ(update.value.value("refusal", "").starts_with(c.error_start) && !c.error_start.empty(), !c.fetched)
            << c.name << ": " << update.value.value("refusal", "no refusal");
        // Called even when the check said installable is false, since the command itself must
        // refuse and not count on its caller having read that field.
        auto done = updater.call("plugin:updater|download_and_install",
                                 {{"onEvent", {{"channel", 1}}}, {"rid", update.value["rid"]}});
        ASSERT_FALSE(done.ok) << c.name;
        EXPECT_TRUE(done.value.get<std::string>().starts_with(c.error_start)) << c.name << ": " << done.value;
        EXPECT_EQ(read_text(program_), "the old program") << c.name;
        EXPECT_EQ(files_beside_program(), 1u) << c.name;
        auto events = updater.events("main", "channel:1");
        // Progress may have been reported before the failure, so events can exist; what must be
        // absent is the closing Finished.
        EXPECT_TRUE(events.empty() || events.back()["event"] != "Finished") << c.name << ": finished only when verified";
        // The truncated file comes from a server of its own, so the log of server_ says nothing
        // about it.
        if (c.url.empty()) {
            EXPECT_EQ(file_was_asked(since), c.fetched) << c.name;
        }
    }
}

// A server that sends the first bytes and then nothing: the download gives up after the stall time with the
// program untouched and nothing left beside it.
TEST_F(Updater, AStalledDownloadFailsWithinItsStallTimeAndLeavesNothing) {
    // Hold leaves the connection open after the first bytes. Without a closed socket to notice,
    // the download can end only through its own speed limit.
    test::RawSocketServer stalled(first_bytes_only(), test::RawSocketServer::After::Hold);
    publish("0.9.20", payload_, signed_payload(), "linux-x86_64", stalled.url() + "/files/tavimore");
    // Passed to the app in place of the default limit, to keep the test short. Both numbers come
    // back in the expected error text.
    const net::Request::LowSpeed stall{1024, std::chrono::seconds(2)};
    UpdaterApp updater({server_.url() + "/tavimore/latest.json"}, keys_.public_text(), program_, stall);
    auto update = updater.call("plugin:updater|check");
    ASSERT_TRUE(update.ok) << update.value;
    const auto started = std::chrono::steady_clock::now();
    auto done = updater.call("plugin:updater|download_and_install", {{"onEvent", {{"channel", 1}}}, {"rid", update.value["rid"]}});
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(done.ok);
    EXPECT_EQ(done.value, "the download stalled: less than 1024 bytes a second for 2 seconds");
    // An upper bound only, far above the stall time: the download must not wait for the half-hour limit.
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_EQ(read_text(program_), "the old program");
    EXPECT_EQ(files_beside_program(), 1u);
}

// The program ends (Quit, or the signal a session's end sends) while a download still writes its file: the
// file goes at once, though the download's thread may wait on the network for a long while yet.
TEST_F(Updater, AnEndingProgramRemovesTheFileADownloadStillWrites) {
    test::RawSocketServer held(first_bytes_only(), test::RawSocketServer::After::Hold);
    auto updater = app();
    Json rid;
    auto done = begin_held_download(updater, held, rid);
    ASSERT_EQ(files_beside_program(), 2u) << "the download writes beside the program";
    // Called directly and not through a command, while the download's thread is still running and
    // has the file in use.
    remove_staged_files();
    EXPECT_EQ(files_beside_program(), 1u);
    // The download is still waiting on the held server; cancelling lets done.get() return without
    // sitting through the default stall time.
    EXPECT_TRUE(updater.call("plugin:updater|cancel", {{"rid", rid}}).ok);
    EXPECT_FALSE(done.get().ok);
    EXPECT_EQ(read_text(program_), "the old program");
    // Counted again after the download's thread has answered, to show that its own ending does not
    // bring the file back.
    EXPECT_EQ(files_beside_program(), 1u);
}

// The installed debug file describes the program before the update: it goes with it, and so does its folder
// when nothing else is in it.
TEST_F(Updater, AnUpdateRemovesTheDebugFileOfTheProgramItReplaces) {
    const auto debug = program_.parent_path() / ".debug";
    // In the first pass the debug file is alone, so the folder goes too; in the second a neighbour
    // keeps the folder alive.
    for (bool other_file : {false, true}) {
        write_text(program_, "the old program");
        // Repeated in each pass because the first update removes the folder.
        std::filesystem::create_directories(debug);
        write_text(debug / "tavimore.debug", "debug information of the old program");
        if (other_file) write_text(debug / "other.debug", "another program's");
        publish("0.9.20", payload_, signed_payload());
        auto updater = app();
        auto update = updater.call("plugin:updater|check");
        ASSERT_TRUE(update.ok) << update.value;
        auto done = updater.call("plugin:updater|download_and_install",
                                 {{"onEvent", {{"channel", 1}}}, {"rid", update.value["rid"]}});
        ASSERT_TRUE(done.ok) << done.value;
        EXPECT_EQ(read_text(program_), payload_);
        EXPECT_FALSE(std::filesystem::exists(debug / "tavimore.debug"));
        // The folder must survive exactly when it still holds the other file.
        EXPECT_EQ(std::filesystem::exists(debug), other_file);
        if (other_file) {
            EXPECT_EQ(read_text(debug / "other.debug"), "another program's");
        }
    }
}

TEST_F(Updater, ADownloadCanBeCancelled) {
    test::RawSocketServer held(first_bytes_only(), test::RawSocketServer::After::Hold);
    auto updater = app();
    Json rid;
    auto done = begin_held_download(updater, held, rid);
    // Sent while the download command is pending on another thread, so the app has to answer one
    // command while another is unfinished.
    EXPECT_TRUE(updater.call("plugin:updater|cancel", {{"rid", rid}}).ok);
    auto answer = done.get();
    EXPECT_FALSE(answer.ok);
    // The exact text tells a cancelled download from one that stalled, which would also fail and
    // leave the same files.
    EXPECT_EQ(answer.value, "the download was cancelled");
    EXPECT_EQ(read_text(program_), "the old program");
    EXPECT_EQ(files_beside_program(), 1u);
}

// A copy this user cannot replace (a packaged /usr/bin, a root-owned copy, an AppImage) is told so by the
// check, and a download is refused before the file is asked for. The folder case runs as an ordinary user
// in a child process, since root may write anywhere.
TEST_F(Updater, ACopyThatCannotBeReplacedIsNeverDownloaded) {
    publish("0.9.20", payload_, signed_payload());
    // Puts the check's verdict and the download's error into one string, because that is what the
    // child process can hand back. The download is tried despite installable being false, to show
    // that the command refuses by itself.
    auto attempt = [&] {
        auto updater = app();
        auto update = updater.call("plugin:updater|check");
        if (!update.ok) return "check: " + update.value.dump();
        auto done = updater.call("plugin:updater|download_and_install", {{"onEvent", {{"channel", 1}}}, {"rid", update.value["rid"]}});
        return "installable=" + update.value["installable"].dump() + " " + (done.ok ? "installed" : done.value.get<std::string>());
    };

    ::setenv("APPIMAGE", program_.c_str(), 1);
    // The variable belongs to the whole process and is cleared right after this; left in place, it
    // would make the next attempt report an AppImage instead of the folder.
    EXPECT_EQ(attempt(), "installable=false this copy cannot be updated here: this copy is an AppImage, which is "
                         "updated by whoever published it");
    ::unsetenv("APPIMAGE");
    EXPECT_FALSE(file_was_asked());

    ::chmod(program_.parent_path().c_str(), 0555);
    ::chmod(temp_.path().c_str(), 0755);
    // Mode 0555 takes write permission on the folder from everyone, and 0755 on temp_ lets the
    // other user reach it. The write permission is given back straight afterwards so that the
    // folder can be cleaned up.
    const std::string text = tavimore::testing::text_as_nobody(attempt);
    ::chmod(program_.parent_path().c_str(), 0755);
    EXPECT_EQ(text, "installable=false this copy cannot be updated here: cannot write to " +
                        program_.parent_path().string() + ": Permission denied");
    // The child asks the same server, which runs in this process, so the log covers both attempts.
    EXPECT_FALSE(file_was_asked()) << "the program file was never asked for";
    EXPECT_EQ(read_text(program_), "the old program");
    EXPECT_EQ(files_beside_program(), 1u);
}

TEST_F(Updater, StatusSaysWhetherThisBuildHasAnUpdateServer) {
    // The app is a temporary that lives to the end of this statement, where its loop is stopped
    // and joined.
    EXPECT_EQ(app().call("plugin:updater|status").value, Json({{"configured", true}}));
    // A key without any endpoint does not count as configured.
    UpdaterApp without({}, keys_.public_text(), program_);
    EXPECT_EQ(without.call("plugin:updater|status").value, Json({{"configured", false}}));
}

TEST_F(Updater, DownloadThenInstallAndTheResourceTable) {
    publish("0.9.20", payload_, signed_payload());
    auto updater = app();
    auto update = updater.call("plugin:updater|check");
    ASSERT_TRUE(update.ok) << update.value;
    const auto rid = update.value["rid"];

    // The answer is another resource id, standing for the downloaded bytes held by the app, and
    // not the bytes themselves.
    auto bytes = updater.call("plugin:updater|download", {{"onEvent", {{"channel", 2}}}, {"rid", rid}});
    ASSERT_TRUE(bytes.ok) << bytes.value;
    EXPECT_EQ(read_text(program_), "the old program") << "download alone writes nothing";
    // An id that was never handed out and one of the wrong kind give different errors. Neither
    // failed attempt may use up the bytes, since the proper install below still needs them.
    EXPECT_EQ(updater.call("plugin:updater|install", {{"updateRid", rid}, {"bytesRid", 999}}).value,
              "resource id 999 is invalid");
    // Passes the bytes' id where the update's belongs: the id exists, so the lookup succeeds and
    // the kind is what gets refused.
    EXPECT_EQ(updater.call("plugin:updater|install", {{"updateRid", bytes.value}, {"bytesRid", bytes.value}}).value,
              "resource id " + bytes.value.dump() + " is not of the expected kind");
    auto installed = updater.call("plugin:updater|install", {{"updateRid", rid}, {"bytesRid", bytes.value}});
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_EQ(read_text(program_), payload_);

    EXPECT_EQ(updater.call("plugin:resources|close", {{"rid", bytes.value}}).value,
              "resource id " + bytes.value.dump() + " is invalid")
        << "install releases the bytes";
    // Unlike the bytes, the update outlives its install and stays in the table until it is closed.
    // A second close then fails, and so does a download with the closed id.
    EXPECT_TRUE(updater.call("plugin:resources|close", {{"rid", rid}}).ok);
    EXPECT_FALSE(updater.call("plugin:resources|close", {{"rid", rid}}).ok);
    EXPECT_EQ(updater.call("plugin:updater|download", {{"onEvent", {{"channel", 3}}}, {"rid", rid}}).value,
              "resource id " + rid.dump() + " is invalid");
    auto missing_channel = updater.call("plugin:updater|download", {{"rid", rid}});
    EXPECT_FALSE(missing_channel.ok);
}

// A per-user install into a prefix, then an update of it: the installed program runs as the new version.
TEST_F(Updater, AnInstalledProgramIsReplacedByTheUpdate) {
    auto prefix = temp_.path() / "prefix";
    // Installs from the build folder, so the build must be finished before this test runs.
    auto install = testing::run_program({TAVIMORE_CMAKE, "--install", TAVIMORE_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.code, 0) << install.out;
    // Must come before app(), which copies the path when it builds the updater.
    program_ = prefix / "bin" / "tavimore";
    ASSERT_TRUE(std::filesystem::exists(program_));
    // Read before the update, to be compared with the same file afterwards.
    auto entry = read_text(prefix / "share/applications/app.tavimore.desktop.desktop");

    publish("0.9.20", payload_, signed_payload());
    auto updater = app();
    auto update = updater.call("plugin:updater|check");
    ASSERT_TRUE(update.ok) << update.value;
    auto done = updater.call("plugin:updater|download_and_install", {{"onEvent", {{"channel", 1}}}, {"rid", update.value["rid"]}});
    ASSERT_TRUE(done.ok) << done.value;

    // Running the file shows that it is executable and whole. The version is printed by the
    // payload itself and not taken from the manifest, so this output proves which program is now
    // in place.
    auto run = testing::run_program({program_.string()});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "0.9.20\n");
    EXPECT_EQ(read_text(prefix / "share/applications/app.tavimore.desktop.desktop"), entry) << "only the program changes";
}

}  // namespace
}  // namespace tavimore::updater
