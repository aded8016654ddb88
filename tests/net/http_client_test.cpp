/*
 * Pins down what send does over real loopback sockets: which bytes go out, which replies count as
 * a response, and how a failure is classified. A scripted server covers complete exchanges, and a
 * raw socket server stalls or cuts its reply at a chosen point. Any complete reply is a response
 * whatever its status; otherwise the error carries a kind, and never_sent tells whether the
 * request can have reached the server. A caller needs that last answer before repeating a request
 * that may already have taken effect.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include "support/fake_http_server.h"
#include "support/raw_socket_server.h"

namespace tavimore::net {
namespace {

using test::FakeHttpServer;
using test::RawSocketServer;
using test::Reply;
using namespace std::chrono_literals;

TEST(HttpClient, SendsMethodPathHeadersAndBodyExactly) {
    FakeHttpServer server;
    server.script("POST", "/v1/thing", Reply{201, R"({"ok":true})", "application/json", {{"X-Reply", "yes"}}});

    Request request;
    request.method = "POST";
    request.url = server.url() + "/v1/thing";
    request.headers = {{"Authorization", "Bearer k"}, {"content-type", "application/json"}};
    // In UTF-8 the é takes two bytes, so a body length counted in characters would cut off the
    // closing brace.
    request.body = R"({"a":"é"})";
    const auto response = send(request);

    ASSERT_TRUE(response.has_value()) << response.error().message;
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, R"({"ok":true})");
    // Header lookup ignores case: the server sent X-Reply.
    EXPECT_EQ(response->header("x-reply"), "yes");
    ASSERT_EQ(server.request_count(), 1u);
    const auto seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/thing");
    EXPECT_EQ(seen.header("authorization"), "Bearer k");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // An Expect header would make the client wait for the server's go-ahead before it sends the
    // body.
    EXPECT_EQ(seen.header_count("Expect"), 0u);
    EXPECT_EQ(seen.body, R"({"a":"é"})");
}

// A content type would describe a body that is not there. The check covers POST too, where a
// client may otherwise fill in a default type.
TEST(HttpClient, ABodylessRequestAnnouncesNoContentType) {
    FakeHttpServer server;
    for (const char* method : {"POST", "OPTIONS", "DELETE"}) server.script(method, "/x", Reply{204, ""});
    for (const char* method : {"POST", "OPTIONS", "DELETE"}) {
        const auto response = send(Request{.method = method, .url = server.url() + "/x"});
        ASSERT_TRUE(response.has_value()) << method << ": " << response.error().message;
        EXPECT_EQ(server.requests().back().header_count("Content-Type"), 0u) << method;
    }
}

TEST(HttpClient, RequestsThroughOnePoolAllComeThrough) {
    FakeHttpServer server;
    server.script("GET", "/x", Reply{200, "one"});
    // State left in the pool by one request must not disturb the next. The test counts requests
    // and not connections, so it does not assert that a connection is reused.
    auto pool = std::make_shared<ConnectionPool>();
    for (int i = 0; i < 3; ++i) {
        const auto response = send(Request{.url = server.url() + "/x", .connect_timeout = 2s, .pool = pool});
        ASSERT_TRUE(response.has_value()) << response.error().message;
        EXPECT_EQ(response->body, "one");
    }
    EXPECT_EQ(server.request_count(), 3u);
}

// has_value says only that a full reply came back, so callers must look at the status themselves.
TEST(HttpClient, ErrorStatusIsAReplyNotAFailure) {
    FakeHttpServer server;
    server.script("GET", "/x", Reply{503, "busy", "text/plain"});
    const auto response = send(Request{.url = server.url() + "/x"});
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 503);
    EXPECT_EQ(response->body, "busy");
}

TEST(HttpClient, SendsMultipartPartsInOrder) {
    FakeHttpServer server;
    server.script("POST", "/up", Reply{200, "{}"});
    Request request{.method = "POST", .url = server.url() + "/up"};
    // The length 5 keeps the leading zero byte; a plain C string would end there and send an empty
    // part.
    request.form = {{"file", std::string("\x00\x01wav", 5), "audio.wav", "audio/wav"}, {"model", "whisper-1", {}, {}}, {"response_format", "json", {}, {}}};
    ASSERT_TRUE(send(request).has_value());

    const auto parts = server.requests().at(0).parts;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].filename, "audio.wav");
    EXPECT_EQ(parts[0].content_type, "audio/wav");
    EXPECT_EQ(parts[0].data, std::string("\x00\x01wav", 5));
    EXPECT_EQ(parts[1].name, "model");
    EXPECT_EQ(parts[1].data, "whisper-1");
    EXPECT_EQ(parts[2].name, "response_format");
    // The boundary is the client's own choice, so just the fixed start of the header is compared.
    EXPECT_TRUE(server.requests().at(0).header("content-type")->starts_with("multipart/form-data; boundary="));
}

TEST(HttpClient, FollowsNoRedirectUnlessAsked) {
    FakeHttpServer server;
    // The relative Location has to be resolved against the address of the request when it is
    // followed.
    server.script("GET", "/from", Reply{302, "", "text/plain", {{"Location", "/to"}}});
    server.script("GET", "/to", Reply{200, "arrived", "text/plain"});

    const auto stay = send(Request{.url = server.url() + "/from"});
    ASSERT_TRUE(stay.has_value());
    EXPECT_EQ(stay->status, 302);
    // A count of one shows that /to was not fetched behind the caller's back.
    EXPECT_EQ(server.request_count(), 1u);

    const auto follow = send(Request{.url = server.url() + "/from", .follow_redirects = true});
    ASSERT_TRUE(follow.has_value());
    EXPECT_EQ(follow->status, 200);
    EXPECT_EQ(follow->body, "arrived");
}

// A line break in a value would end the header and start another, here X-Injected. A NUL, a colon
// in a name and an empty name are refused as well. The check comes before any sending, hence
// never_sent and a server that saw nothing.
TEST(HttpClient, RefusesLineBreaksInHeadersBeforeSending) {
    FakeHttpServer server;
    const std::vector<Header> bad = {
        {"Authorization", "Bearer k\r\nX-Injected: 1"}, {"x-api-key", "k\n"}, {"x-api-key", std::string("k\0", 2)},
        {"Bad\rName", "v"}, {"Na:me", "v"}, {"", "v"}};
    for (const auto& header : bad) {
        const auto result = send(Request{.url = server.url() + "/x", .headers = {header}});
        ASSERT_FALSE(result.has_value()) << header.name;
        EXPECT_EQ(result.error().kind, ErrorKind::Refused);
        EXPECT_TRUE(result.error().never_sent());
    }
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, RefusesSchemesOtherThanHttp) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url", "http://127.0.0.1/a\r\nX-Injected: 1"}) {
        const auto result = send(Request{.url = url});
        ASSERT_FALSE(result.has_value()) << url;
        EXPECT_TRUE(result.error().never_sent()) << url;
    }
    // The loop accepts any error that was never sent, which a failed connection would also
    // satisfy. This line demands Refused, so the line break itself must be what stops the request.
    EXPECT_EQ(send(Request{.url = "http://127.0.0.1:1/a\r\nX: 1"}).error().kind, ErrorKind::Refused);
}

TEST(HttpClient, ClosedPortIsAConnectionNeverMade) {
    const auto result = send(Request{.url = "http://127.0.0.1:" + std::to_string(test::unused_loopback_port()) + "/x"});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::Connect);
    EXPECT_TRUE(result.error().never_sent());
    EXPECT_FALSE(result.error().message.empty());
}

TEST(HttpClient, StallBeforeTheReplyHeadIsNoReply) {
    // The server takes the request and then stays silent with the connection open, so only the 150
    // ms timeout can end the wait.
    RawSocketServer server("", RawSocketServer::After::Hold);
    const auto result = send(Request{.method = "POST", .url = server.url() + "/x", .body = "{}", .timeout = 150ms});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::NoReply);
    // The request arrived in full and the server may have acted on it, so it must not be reported
    // as never sent.
    EXPECT_FALSE(result.error().never_sent());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].ends_with("\r\n\r\n{}"));
}

TEST(HttpClient, StallInsideTheBodyIsABodyFailure) {
    // Five bytes of the body arrive before the silence. Since the reply has already begun, the
    // same timeout as above now gives Body and not NoReply.
    RawSocketServer server(RawSocketServer::truncated_reply("{\"a\":", 50), RawSocketServer::After::Hold);
    const auto result = send(Request{.url = server.url() + "/x", .timeout = 150ms});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::Body);
}

TEST(HttpClient, TruncatedBodyIsABodyFailure) {
    // Here the connection ends early without a timeout. The five bytes received must not be passed
    // off as a complete body.
    RawSocketServer server(RawSocketServer::truncated_reply("{\"a\":", 50), RawSocketServer::After::Close);
    const auto result = send(Request{.url = server.url() + "/x"});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::Body);
    EXPECT_FALSE(result.error().never_sent());
}

TEST(HttpClient, BodyOverTheBoundIsRefused) {
    FakeHttpServer server;
    server.script("GET", "/big", Reply{200, std::string(4096, 'x'), "text/plain"});
    // A reply over the bound fails as a whole instead of being cut to 1000 bytes. The bound is
    // inclusive, so the same 4096 bytes pass below with a bound of 4096.
    const auto small = send(Request{.url = server.url() + "/big", .max_body_bytes = 1000});
    ASSERT_FALSE(small.has_value());
    EXPECT_EQ(small.error().kind, ErrorKind::Body);
    EXPECT_EQ(small.error().message, "reply body exceeds 1000 bytes");

    const auto exact = send(Request{.url = server.url() + "/big", .max_body_bytes = 4096});
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->body.size(), 4096u);
}

}  // namespace
}  // namespace tavimore::net
