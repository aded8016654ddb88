#include "updater/updater_plugin.h"

#include <fstream>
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

struct UpdaterPlugin::Shared {
    std::filesystem::path program;
    std::vector<std::string> endpoints;
    std::string current_version;
    Result<MinisignPublicKey> key = fail("the updater has not started");
    std::string own_header;  // the running program's first bytes, to tell an update for this machine
    std::mutex install_mutex;
};

namespace {

struct OfferedUpdate final : framework::Resource {
    UpdateOffer offer;
};

struct DownloadedUpdate final : framework::Resource {
    std::string bytes;  // already verified
};

struct RequestOptions {
    std::vector<net::Header> headers;
    std::optional<std::chrono::milliseconds> timeout;
};

// headers: [[name, value], ...]; timeout: milliseconds. A header that would split the request is refused.
Result<RequestOptions> request_options(const Args& args) {
    RequestOptions options;
    using Pairs = std::vector<std::vector<std::string>>;
    for (const auto& pair : args.optional<Pairs>("headers").value_or(Pairs{})) {
        if (pair.size() != 2) return fail("a request header must be a name and a value");
        if (pair[0].empty() || net::has_line_break(pair[0]) || net::has_line_break(pair[1]) ||
            pair[0].find(':') != std::string::npos)
            return fail("a request header holds a line break or is malformed");
        options.headers.push_back(net::Header{pair[0], pair[1]});
    }
    if (auto ms = args.optional<std::uint64_t>("timeout")) options.timeout = std::chrono::milliseconds(*ms);
    return options;
}

// https everywhere; plain http only to this machine's loopback address (a local test or mirror server).
Result<net::Request> update_request(const std::string& url, const RequestOptions& options,
                                    std::chrono::milliseconds default_timeout, std::size_t max_body) {
    auto parts = net::parse_url(url);
    if (!parts) return fail("the update address is not a URL: " + url);
    const bool https = parts->scheme == "https";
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

Json update_metadata(framework::ResourceId rid, const std::string& current, const UpdateOffer& offer) {
    Json out = {{"rid", rid}, {"currentVersion", current}, {"version", offer.version}};
    if (offer.date) out["date"] = *offer.date;
    out["body"] = offer.notes;
    out["rawJson"] = offer.raw;
    return out;
}

// One endpoint: the offer when it is newer (or just different, with downgrades allowed), none when not.
Result<std::optional<UpdateOffer>> ask_endpoint(const UpdaterPlugin::Shared& shared, const std::string& endpoint,
                                                const RequestOptions& options, const std::string& target,
                                                bool allow_downgrades) {
    auto request = update_request(endpoint, options, kCheckTimeout, kMaxManifestBytes);
    if (!request) return fail(request.error());
    auto reply = net::send(*request);
    if (!reply) return fail("cannot reach the update server: " + reply.error().message);
    if (reply->status == 204) return std::optional<UpdateOffer>();
    if (reply->status != 200) return fail("the update server answered HTTP " + std::to_string(reply->status));
    auto offer = parse_manifest(reply->body, target);
    if (!offer) return fail(offer.error());
    auto offered = parse_version(offer->version);
    if (!offered) return fail("the update manifest has an " + offered.error());
    auto current = parse_version(shared.current_version);
    if (!current) return fail("this program has an " + current.error());
    const auto order = compare_versions(*offered, *current);
    const bool take = allow_downgrades ? order != 0 : order > 0;
    if (!take) return std::optional<UpdateOffer>();
    return std::optional<UpdateOffer>(std::move(*offer));
}

// Downloads the program file, telling the channel how far it got, and verifies its signature.
Result<std::string> download(const UpdaterPlugin::Shared& shared, const UpdateOffer& offer,
                             const RequestOptions& options, const framework::Channel& channel) {
    if (!shared.key) return fail(shared.key.error());
    auto signature = parse_signature(offer.signature);
    if (!signature) return fail("the update's signature is unusable: " + signature.error());
    auto request = update_request(offer.url, options, kDownloadTimeout, kMaxUpdateBytes);
    if (!request) return fail(request.error());
    bool reporting = false;
    request->on_body_start = [&](long status, std::optional<std::uint64_t> length) {
        reporting = status == 200;
        if (!reporting) return;
        Json data = Json::object();
        if (length) data["contentLength"] = *length;
        channel.send({{"event", "Started"}, {"data", data}});
    };
    request->on_body_chunk = [&](std::size_t bytes) {
        if (reporting) channel.send({{"event", "Progress"}, {"data", {{"chunkLength", bytes}}}});
    };
    auto reply = net::send(*request);
    if (!reply) return fail("cannot download the update: " + reply.error().message);
    if (reply->status != 200)
        return fail("the update server answered HTTP " + std::to_string(reply->status) + " for the download");
    if (auto verified = verify(*shared.key, *signature, reply->body); !verified)
        return fail("the update's signature does not verify: " + verified.error());
    channel.send({{"event", "Finished"}});
    return std::move(reply->body);
}

Result<void> install(UpdaterPlugin::Shared& shared, const std::string& bytes) {
    if (auto elf = check_elf(bytes, shared.own_header); !elf)
        return fail("cannot replace " + shared.program.string() + ": " + elf.error());
    std::lock_guard lock(shared.install_mutex);
    return replace_program(shared.program, bytes);
}

void answer(const framework::Responder& responder, const Result<Json>& result) {
    if (result) responder.resolve(*result);
    else responder.reject(result.error());
}

}  // namespace

UpdaterPlugin::UpdaterPlugin(std::filesystem::path program) : shared_(std::make_shared<Shared>()) {
    shared_->program = std::move(program);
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
    std::ifstream self("/proc/self/exe", std::ios::binary);
    shared_->own_header.resize(64);
    self.read(shared_->own_header.data(), static_cast<std::streamsize>(shared_->own_header.size()));
    shared_->own_header.resize(static_cast<std::size_t>(self.gcount()));
    return true;
}

bool UpdaterPlugin::handle(std::string_view command, Invocation& call, AppHandle app) {
    Args args(call.name, call.payload);
    auto shared = shared_;
    auto responder = call.responder;

    if (command == "check") {
        auto options = request_options(args);
        auto target = args.optional<std::string>("target").value_or(default_target());
        bool allow_downgrades = args.optional<bool>("allowDowngrades").value_or(false);
        if (!options) return responder.reject(options.error()), true;
        app.runtime().spawn_blocking([=] {
            if (!shared->key) return responder.reject(shared->key.error());
            std::string last_error = "no update endpoint is configured";
            for (const auto& endpoint : shared->endpoints) {
                auto offer = ask_endpoint(*shared, endpoint, *options, target, allow_downgrades);
                if (!offer) {
                    last_error = offer.error();
                    continue;
                }
                if (!*offer) return responder.resolve(nullptr);
                auto held = std::make_shared<OfferedUpdate>();
                held->offer = std::move(**offer);
                auto rid = app.resources().add(held);
                return responder.resolve(update_metadata(rid, shared->current_version, held->offer));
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
            answer(responder, [&]() -> Result<Json> {
                auto update = app.resources().get<OfferedUpdate>(rid);
                if (!update) return fail(update.error());
                auto bytes = download(*shared, (*update)->offer, *options, channel);
                if (!bytes) return fail(bytes.error());
                if (and_install) {
                    if (auto done = install(*shared, *bytes); !done) return fail(done.error());
                    return nullptr;
                }
                auto held = std::make_shared<DownloadedUpdate>();
                held->bytes = std::move(*bytes);
                return app.resources().add(held);
            }());
        });
        return true;
    }

    if (command == "install") {
        auto update_rid = args.get<framework::ResourceId>("updateRid");
        auto bytes_rid = args.get<framework::ResourceId>("bytesRid");
        app.runtime().spawn_blocking([=] {
            answer(responder, [&]() -> Result<Json> {
                if (auto update = app.resources().get<OfferedUpdate>(update_rid); !update) return fail(update.error());
                auto bytes = app.resources().get<DownloadedUpdate>(bytes_rid);
                if (!bytes) return fail(bytes.error());
                if (auto done = install(*shared, (*bytes)->bytes); !done) return fail(done.error());
                // The bytes are spent; the page forgets their id once this answers.
                (void)app.resources().close(bytes_rid);
                return nullptr;
            }());
        });
        return true;
    }
    return false;
}

}  // namespace tavimore::updater
