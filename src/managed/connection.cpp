/*
 * Turns a ManagedCall into a net::Request for the configured endpoint and sends it. Calls and the
 * background warm-up go through send, so time-outs, key headers and the connection pool are
 * applied in one place. An endpoint that failed to load is kept as an error, which
 * require_configured reports before a caller sends anything.
 */
#include "managed/connection.h"

#include <thread>

namespace tavimore::managed {

namespace {

net::Request build_request(const ManagedEndpoint& endpoint, const ManagedCall& call, const ManagedTimeouts& timeouts,
                           std::shared_ptr<net::ConnectionPool> pool) {
    net::Request request;
    request.method = std::string(call.method);
    request.url = endpoint.url(call.path);
    request.timeout = call.timeout.value_or(timeouts.request);
    request.connect_timeout = timeouts.connect;
    request.pool = std::move(pool);
    // A 3xx comes back to the caller as a plain status. Following it would have curl repeat custom
    // headers such as "apikey" to the redirect target.
    request.follow_redirects = false;
    request.cancel = call.cancel;
    if (call.credentials != Credentials::None) request.headers.push_back({"apikey", endpoint.anon_key});
    if (call.credentials == Credentials::UserBearer) {
        request.headers.push_back({"authorization", "Bearer " + std::string(call.access_token)});
    }
    if (call.json_body) {
        request.headers.push_back({"content-type", "application/json"});
        request.body = *call.json_body;
    }
    return request;
}

}  // namespace

ManagedConnection::ManagedConnection(Result<ManagedEndpoint> endpoint, ManagedTimeouts timeouts)
    : endpoint_(std::move(endpoint)), timeouts_(timeouts) {}

Result<void> ManagedConnection::require_configured() const {
    if (!endpoint_) return fail(endpoint_.error());
    return {};
}

net::HttpResult ManagedConnection::send(const ManagedCall& call) const {
    // Guards the dereference below for a caller that skipped require_configured().
    // map_transport_failure would turn this Setup error into its general text, so the
    // configuration message would be lost there.
    if (!endpoint_) return std::unexpected(net::Error{net::ErrorKind::Setup, endpoint_.error()});
    return net::send(build_request(*endpoint_, call, timeouts_, pool_));
}

void ManagedConnection::warm_ai_endpoint() const {
    if (!endpoint_) return;
    (void)send({.method = "OPTIONS", .path = kAiFunctionPath, .credentials = Credentials::None, .timeout = timeouts_.warmup});
}

// The copy shares pool_, so a connection opened by the warm-up can serve a later call.
void ManagedConnection::warm_managed_ai() const {
    // The thread keeps its own copy, so it may outlive this object.
    std::thread([connection = *this] { connection.warm_ai_endpoint(); }).detach();
}

Result<std::string> serialize_body(const nlohmann::json& body) {
    try {
        // dump() throws when a string is not valid UTF-8; the catch turns that into an ordinary
        // error result.
        return body.dump();
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("serialize: ") + e.what());
    }
}

}  // namespace tavimore::managed
