/*
 * Serves the page's update commands: asking the configured endpoints for an offer, downloading it,
 * and putting it in place of the running program. A check stores the offer as a resource and hands
 * the page its id; a download takes that id, streams into a file beside the program, verifies it
 * there, and either installs it at once or stores it under a second id for a later install.
 * Network and file work runs on blocking tasks, which share one state object filled at
 * construction and initialisation. Each stage repeats the checks it depends on, so the order in
 * which the page calls them is not relied upon.
 */
#include "updater/updater_plugin.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/args.h"
#include "framework/channel.h"
#include "framework/runtime.h"
#include "image/base64.h"
#include "net/http_client.h"
#include "updater/install.h"
#include "updater/limits.h"
#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/semver.h"

namespace tavimore::updater {

using framework::AppHandle;
using framework::Args;
using framework::Invocation;

// Apart from the mutex, the fields are written in the constructor and in initialize and only read
// afterwards, so the tasks read them without a lock. Code that changes one later would need its
// own locking.
struct UpdaterPlugin::Shared {
    std::filesystem::path program;
    std::vector<std::string> endpoints;
    std::string current_version;
    // Holds an error until initialize has read the key, so it must be tested before it is
    // dereferenced.
    Result<MinisignPublicKey> key = fail("the updater has not started");
    std::string own_header;  // the running program's first bytes, to tell an update for this machine
    net::Request::LowSpeed stall;
    std::mutex install_mutex;
};

namespace {

// The flag sits behind a shared pointer so that the cancel command and a running request see the
// same object. Nothing sets it back to false: once cancelled, this offer's downloads fail, and a
// new check gives an offer with a fresh flag.
struct OfferedUpdate final : framework::Resource {
    UpdateOffer offer;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Owns the staged file between download and install. When the last holder lets go of this resource
// without an install, the file is removed with it.
struct DownloadedUpdate final : framework::Resource {
    explicit DownloadedUpdate(StagedFile file) : staged(std::move(file)) {}
    StagedFile staged;  // already verified; removed unless installed
};

struct RequestOptions {
    std::vector<net::Header> headers;
    std::optional<std::chrono::milliseconds> timeout;
};

// headers: [[name, value], ...]; timeout: milliseconds. A header that would split the request is refused.
Result<RequestOptions> request_options(const Args& args) {
    RequestOptions options;
    using Pairs = std::vector<std::vector<std::string>>;
    // No headers argument counts as an empty list.
    for (const auto& pair : args.optional<Pairs>("headers").value_or(Pairs{})) {
        if (pair.size() != 2) return fail("a request header must be a name and a value");
        // A colon is refused in the name only; a value such as "localhost:80" may hold one.
        if (pair[0].empty() || net::has_line_break(pair[0]) || net::has_line_break(pair[1]) ||
            pair[0].find(':') != std::string::npos)
            return fail("a request header holds a line break or is malformed");
        options.headers.push_back(net::Header{pair[0], pair[1]});
    }
    // Left unset when the page gives none, so that a check and a download can each apply their own
    // default.
    if (auto ms = args.optional<std::uint64_t>("timeout")) options.timeout = std::chrono::milliseconds(*ms);
    return options;
}

// https everywhere; plain http only to this machine's loopback address (a local test or mirror server).
Result<net::Request> update_request(const std::string& url, const RequestOptions& options,
                                    std::chrono::milliseconds default_timeout, std::size_t max_body) {
    auto parts = net::parse_url(url);
    if (!parts) return fail("the update address is not a URL: " + url);
    const bool https = parts->scheme == "https";
    // The host is compared as text, so plain http to "localhost" is refused even where it resolves
    // to 127.0.0.1.
    if (!https && !(parts->scheme == "http" && parts->host == "127.0.0.1"))
        return fail("refusing the update address " + url + ": updates come over https only");
    net::Request request;
    request.url = url;
    request.headers = options.headers;
    request.timeout = options.timeout.value_or(default_timeout);
    request.connect_timeout = kConnectTimeout;
    // Redirects stay on https; a loopback address is followed nowhere.
    request.follow_redirects = https;
    request.protocols = parts->scheme;
    request.max_body_bytes = max_body;
    return request;
}

// installable: this copy can be replaced; refusal: why an offer this copy could take is refused before its
// download (its signature shows another key or another release).
Json update_metadata(framework::ResourceId rid, const std::string& current, const UpdateOffer& offer,
                     bool installable, const std::optional<std::string>& refusal) {
    // The rid comes back from the page as the argument of download and cancel. The refusal and
    // date keys are left out when there is no value, rather than sent as null.
    Json out = {{"rid", rid}, {"currentVersion", current}, {"version", offer.version}, {"installable", installable}};
    if (refusal) out["refusal"] = *refusal;
    if (offer.date) out["date"] = *offer.date;
    out["body"] = offer.notes;
    out["rawJson"] = offer.raw;
    return out;
}

// One endpoint: the offer when it is newer (or just different, with downgrades allowed), none when not.
Result<std::optional<UpdateOffer>> ask_endpoint(const UpdaterPlugin::Shared& shared, const std::string& endpoint,
                                                const RequestOptions& options, const std::string& target,
                                                bool allow_downgrades) {
    // Three outcomes must stay apart: an error makes the caller try the next endpoint, an empty
    // optional is a valid answer of "nothing to take", and a filled one is the offer.
    auto request = update_request(endpoint, options, kCheckTimeout, kMaxManifestBytes);
    if (!request) return fail(request.error());
    auto reply = net::send(*request);
    if (!reply) return fail("cannot reach the update server: " + reply.error().message);
    // 204 No Content is the server's way to say there is no update, so the body is not parsed.
    if (reply->status == 204) return std::optional<UpdateOffer>();
    if (reply->status != 200) return fail("the update server answered HTTP " + std::to_string(reply->status));
    auto offer = parse_manifest(reply->body, target);
    if (!offer) return fail(offer.error());
    auto offered = parse_version(offer->version);
    if (!offered) return fail("the update manifest has an " + offered.error());
    auto current = parse_version(shared.current_version);
    if (!current) return fail("this program has an " + current.error());
    const auto order = compare_versions(*offered, *current);
    // An equal version is not taken in either mode. With 1.3.0 running, 1.2.0 is taken only with
    // downgrades allowed, and 1.3.0+b is not taken at all, since build metadata does not count.
    const bool take = allow_downgrades ? order != 0 : order > 0;
    if (!take) return std::optional<UpdateOffer>();
    return std::optional<UpdateOffer>(std::move(*offer));
}

// Everything that can refuse an update before its file is fetched: the program must be ours to replace, the
// signature must be made with our key, and its signed comment must name the offered version and platform.
Result<MinisignSignature> check_before_download(const UpdaterPlugin::Shared& shared, const UpdateOffer& offer) {
    if (auto replaceable = can_replace(shared.program); !replaceable)
        return fail("this copy cannot be updated here: " + replaceable.error());
    // Must stand before the dereference of the key below.
    if (!shared.key) return fail(shared.key.error());
    auto signature = parse_signature(offer.signature);
    if (!signature) return fail("the update's signature is unusable: " + signature.error());
    if (auto comment = verify_trusted_comment(*shared.key, *signature); !comment)
        return fail("the update's signature does not verify: " + comment.error());
    const auto expected = release_comment(offer.version, offer.target);
    // The text must match exactly. An offer of 1.2.0 for linux-x86_64 needs "tavimore 1.2.0
    // linux-x86_64"; a genuine signature whose comment says 1.1.0 is refused here.
    if (signature->trusted_comment != expected)
        return fail("the update is signed as \"" + signature->trusted_comment + "\", not as \"" + expected + "\"");
    return signature;
}

// Streams the program file beside the program, telling the channel how far it got, and verifies it there.
Result<StagedFile> download(const UpdaterPlugin::Shared& shared, const OfferedUpdate& update,
                            const RequestOptions& options, const framework::Channel& channel) {
    const UpdateOffer& offer = update.offer;
    // Checked again although the check command did so, because a refused offer also gets an id and
    // the folder may have changed since.
    auto signature = check_before_download(shared, offer);
    if (!signature) return fail(signature.error());
    // Created before the request, so a folder that takes no new file fails before anything is
    // fetched. Each early return below destroys staged and so removes the partial file.
    auto staged = StagedFile::create_beside(shared.program);
    if (!staged) return fail(staged.error());
    auto request = update_request(offer.url, options, kDownloadTimeout, kMaxUpdateBytes);
    if (!request) return fail(request.error());
    // Shared by the three callbacks: the start of the body sets it from the status, and progress
    // and writing happen only when it is true. They capture locals by reference, so they must not
    // be called after this function returns.
    bool reporting = false;
    request->on_body_start = [&](long status, std::optional<std::uint64_t> length) {
        reporting = status == 200;
        if (!reporting) return;
        Json data = Json::object();
        // Without a length from the server the key is left out, and the page cannot work out a
        // percentage.
        if (length) data["contentLength"] = *length;
        channel.send({{"event", "Started"}, {"data", data}});
    };
    request->on_body_chunk = [&](std::size_t bytes) {
        if (reporting) channel.send({{"event", "Progress"}, {"data", {{"chunkLength", bytes}}}});
    };
    // Only a whole 200 reply is the program; an error page is never written.
    request->body_sink = [&](std::string_view bytes) -> std::expected<void, std::string> {
        // Answering success drops the error page quietly, so the request ends normally and the
        // status check further down can report the HTTP code.
        if (!reporting) return {};
        // A failed write, such as on a full disk, is handed to the request as the sink's error.
        if (auto written = staged->append(bytes); !written) return std::unexpected(written.error());
        return {};
    };
    request->low_speed = shared.stall;
    request->cancel = update.cancelled;
    auto reply = net::send(*request);
    // Tested before the reply, so a cancelled transfer is reported as cancelled and not as a
    // network error. It also catches a cancel that arrived after the last byte.
    if (update.cancelled->load()) return fail("the download was cancelled");
    // A stall is recognised by the opening words of the transport's message. If that wording
    // changed, the download would still fail, but with the general message below.
    if (!reply && reply.error().message.starts_with("Operation too slow"))
        return fail("the download stalled: less than " + std::to_string(shared.stall.bytes_per_second) +
                    " bytes a second for " + std::to_string(shared.stall.time.count()) + " seconds");
    if (!reply) return fail("cannot download the update: " + reply.error().message);
    if (reply->status != 200)
        return fail("the update server answered HTTP " + std::to_string(reply->status) + " for the download");
    // Verification reads the staged file back instead of checking the bytes in transit, so what is
    // verified is what was written to disk. The signature comes first; the ELF check then compares
    // the contents with the running program's own header, since the signed comment only names a
    // platform.
    auto verified = staged->read([&](std::string_view contents) -> Result<void> {
        if (auto good = verify(*shared.key, *signature, contents); !good)
            return fail("the update's signature does not verify: " + good.error());
        if (auto elf = check_elf(contents, shared.own_header); !elf)
            return fail("cannot replace " + shared.program.string() + ": " + elf.error());
        return {};
    });
    if (!verified) return fail(verified.error());
    // Sent after verification, so the page hears "Finished" only for a file that may be installed.
    // It does not mean that the file is in place.
    channel.send({{"event", "Finished"}});
    return std::move(*staged);
}

Result<void> install(UpdaterPlugin::Shared& shared, StagedFile& staged) {
    // Two install tasks may run at once; the lock lets one replacement finish before the next
    // begins.
    std::lock_guard lock(shared.install_mutex);
    return staged.put_in_place();
}

// Turns a task's result into exactly one reply, which lets the task bodies use plain returns for
// errors.
void answer(const framework::Responder& responder, const Result<Json>& result) {
    if (result) responder.resolve(*result);
    else responder.reject(result.error());
}

}  // namespace

UpdaterPlugin::UpdaterPlugin(std::filesystem::path program, net::Request::LowSpeed stall)
    : shared_(std::make_shared<Shared>()) {
    shared_->program = std::move(program);
    shared_->stall = stall;
}

UpdaterPlugin::~UpdaterPlugin() = default;

Result<bool> UpdaterPlugin::initialize(AppHandle app) {
    const auto& settings = app.context().updater;
    shared_->endpoints = settings.endpoints;
    shared_->current_version = app.context().identity.version;
    // A key that does not read makes every update fail with the reason, but the program still starts.
    if (auto text = image::decode_base64(settings.pubkey); !text) {
        shared_->key = fail("the updater's public key is not base64: " + text.error());
    } else if (auto key = parse_public_key(std::string(text->begin(), text->end())); !key) {
        shared_->key = fail("the updater's public key is unusable: " + key.error());
    } else {
        shared_->key = *key;
    }
    // The link leads to the running executable even if the file at its path has been replaced
    // since. The first 64 bytes include the class, byte order and machine that check_elf compares.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    shared_->own_header.resize(64);
    self.read(shared_->own_header.data(), static_cast<std::streamsize>(shared_->own_header.size()));
    // Cut to what was really read; if the file could not be opened, the header is left empty.
    shared_->own_header.resize(static_cast<std::size_t>(self.gcount()));
    return true;
}

// The return value says whether the command is known, not whether it worked: a rejected call still
// returns true. Arguments are taken out before a task starts, and the tasks capture copies of
// them.
bool UpdaterPlugin::handle(std::string_view command, Invocation& call, AppHandle app) {
    Args args(call.name, call.payload);
    // The tasks hold this copy of the pointer, so the state outlives the plugin if it is destroyed
    // while one is running.
    auto shared = shared_;
    auto responder = call.responder;

    if (command == "status") {
        // Tells only that an endpoint is set; a bad key shows up at the check command.
        responder.resolve({{"configured", !shared->endpoints.empty()}});
        return true;
    }

    // Only raises the flag and answers at once, without waiting for the transfer to stop. The
    // download then rejects its own call.
    if (command == "cancel") {
        auto update = app.resources().get<OfferedUpdate>(args.get<framework::ResourceId>("rid"));
        if (!update) return responder.reject(update.error()), true;
        (*update)->cancelled->store(true);
        responder.resolve(nullptr);
        return true;
    }

    if (command == "check") {
        auto options = request_options(args);
        auto target = args.optional<std::string>("target").value_or(default_target());
        bool allow_downgrades = args.optional<bool>("allowDowngrades").value_or(false);
        if (!options) return responder.reject(options.error()), true;
        app.runtime().spawn_blocking([=] {
            // Without a usable key no offer could be verified, so no server is asked.
            if (!shared->key) return responder.reject(shared->key.error());
            std::string last_error = "no update endpoint is configured";
            // Endpoints are tried in order and the first one that answers properly decides, even
            // if it has nothing to offer. If the first is unreachable and the second replies 204,
            // the page gets null and a third is not asked. When all fail, the page sees only the
            // last error.
            for (const auto& endpoint : shared->endpoints) {
                auto offer = ask_endpoint(*shared, endpoint, *options, target, allow_downgrades);
                if (!offer) {
                    last_error = offer.error();
                    continue;
                }
                if (!*offer) return responder.resolve(nullptr);
                auto held = std::make_shared<OfferedUpdate>();
                held->offer = std::move(**offer);
                // Stored before the checks, so a refused offer also has an id and the page can
                // still show its version and notes.
                auto rid = app.resources().add(held);
                // Two reasons make an offer not installable, and the page can tell them apart: a
                // program that cannot be replaced gives no refusal text, while a bad signature
                // does.
                const bool replaceable = can_replace(shared->program).has_value();
                std::optional<std::string> refusal;
                if (replaceable) {
                    if (auto ready = check_before_download(*shared, held->offer); !ready) refusal = ready.error();
                }
                return responder.resolve(update_metadata(rid, shared->current_version, held->offer,
                                                         replaceable && !refusal, refusal));
            }
            responder.reject(last_error);
        });
        return true;
    }

    if (command == "download" || command == "download_and_install") {
        framework::Channel channel(app, call.window_label, args.get<framework::ChannelRef>("onEvent"));
        auto rid = args.get<framework::ResourceId>("rid");
        auto options = request_options(args);
        if (!options) return responder.reject(options.error()), true;
        const bool and_install = command == "download_and_install";
        app.runtime().spawn_blocking([=] {
            // The inner function runs at once inside the task, so capturing by reference is fine;
            // its result goes to answer as the single reply.
            answer(responder, [&]() -> Result<Json> {
                auto update = app.resources().get<OfferedUpdate>(rid);
                if (!update) return fail(update.error());
                auto staged = download(*shared, **update, *options, channel);
                if (!staged) return fail(staged.error());
                if (and_install) {
                    // On failure the local staged file is destroyed on return, so nothing is left
                    // for a later install.
                    if (auto done = install(*shared, *staged); !done) return fail(done.error());
                    return nullptr;
                }
                // The staged file moves into the resource table, and the new id is what the page
                // passes to install as bytesRid.
                return app.resources().add(std::make_shared<DownloadedUpdate>(std::move(*staged)));
            }());
        });
        return true;
    }

    if (command == "install") {
        auto update_rid = args.get<framework::ResourceId>("updateRid");
        auto bytes_rid = args.get<framework::ResourceId>("bytesRid");
        app.runtime().spawn_blocking([=] {
            answer(responder, [&]() -> Result<Json> {
                // Both ids must still be held, but the file to install comes from bytesRid alone.
                if (auto update = app.resources().get<OfferedUpdate>(update_rid); !update) return fail(update.error());
                auto bytes = app.resources().get<DownloadedUpdate>(bytes_rid);
                if (!bytes) return fail(bytes.error());
                // A failure returns before the close below, so the downloaded file stays under its
                // id.
                if (auto done = install(*shared, (*bytes)->staged); !done) return fail(done.error());
                // The bytes are spent; the page forgets their id once this answers.
                (void)app.resources().close(bytes_rid);
                return nullptr;
            }());
        });
        return true;
    }
    // An unknown command is left unanswered here, for the caller to deal with.
    return false;
}

}  // namespace tavimore::updater
