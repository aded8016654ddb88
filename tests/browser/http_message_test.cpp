/*
 * Checks the text side of HTTP/1: request heads parsed out of a buffer, and response heads and
 * chunk size lines written as strings. No socket is involved; read_request_head gets the bytes
 * received so far and two limits, and answers Complete, Incomplete or Refused. A refusal carries
 * the status to send back, while the other two states leave it at 0. Tables of raw text drive the
 * parser tests, so a new rule about what is accepted belongs there as a row.
 */
#include "platform/browser/http_message.h"

#include <gtest/gtest.h>

namespace tavimore::platform::browser {
namespace {

using State = HeadRead::State;

TEST(ReadRequestHead, ReadsAWholeHeadAndItsQuery) {
    // The declared length of 3 covers "abc" alone; the "GET" behind it plays the start of a next
    // request. The substr check at the end therefore fails if head_bytes is off by even one or if
    // the body runs on.
    const std::string text =
        "POST /a%20b?window=main&window=voice&x=a+b&token=%41%4 HTTP/1.1\r\nHost: 127.0.0.1:1\r\n"
        "content-length: 3\r\nX-Empty:\r\n\r\nabcGET";
    auto read = read_request_head(text, 1024, 16);
    ASSERT_EQ(read.state, State::Complete) << read.reason;
    EXPECT_EQ(read.request.method, "POST");
    EXPECT_EQ(read.request.path, "/a b");
    // A repeated query name keeps its values in the order sent.
    EXPECT_EQ(read.request.params("window"), (std::vector<std::string>{"main", "voice"}));
    EXPECT_EQ(read.request.param("x"), "a b");
    // "%41" decodes to "A", but the "%4" at the end is one digit short and stays as written
    // instead of making the request fail.
    EXPECT_EQ(read.request.param("token"), "A%4");
    EXPECT_EQ(read.request.header("HOST"), "127.0.0.1:1");
    EXPECT_TRUE(read.request.has_header("x-empty"));
    EXPECT_FALSE(read.request.has_param("missing"));
    EXPECT_TRUE(read.request.keep_alive);
    EXPECT_EQ(read.body_bytes, 3u);
    EXPECT_EQ(text.substr(read.head_bytes, read.body_bytes), "abc");
}

TEST(ReadRequestHead, WaitsForMoreOrRefusesWithAStatus) {
    // A repeated Content-Length is refused even when both say 1, and also when the names differ
    // only in case. The head without its closing blank line is merely Incomplete while it is below
    // the limit.
    const struct {
        std::string text;
        State state;
        int status;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n", State::Incomplete, 0},
        {"", State::Incomplete, 0},
        {"GET / HTTP/1.1\r\nHost: " + std::string(200, 'x'), State::Refused, 431},
        {"GET / HTTP/1.1\r\nHost: " + std::string(200, 'x') + "\r\n\r\n", State::Refused, 431},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::Refused, 501},
        {"POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", State::Refused, 413},
        {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", State::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::Refused, 400},
        {"GET / HTTP/2\r\n\r\n", State::Refused, 400},
        {"GET http://evil/ HTTP/1.1\r\n\r\n", State::Refused, 400},
        {"nonsense\r\n\r\n", State::Refused, 400},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", State::Refused, 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", State::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nxGET / HTTP/1.1\r\n\r\n", State::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\ncontent-length: 5\r\n\r\n", State::Refused, 400},
        {"GET / HTTP/1.1\r\n\r\n", State::Complete, 0},
    };
    for (const auto& c : cases) {
        // The head may take 128 bytes and the body 16. The 200 x's break the first limit with or
        // without the closing blank line, so an endless head is not waited for; the declared 17
        // breaks the second by one, before a byte of body has come.
        auto read = read_request_head(c.text, 128, 16);
        EXPECT_EQ(read.state, c.state) << c.text;
        EXPECT_EQ(read.status, c.status) << c.text;
    }
}

// Header lines in the one form browsers send are read; every looser form is answered 400, since a reader
// in front of us (or a later one) could frame or admit the request differently.
TEST(ReadRequestHead, ReadsOnlyThePlainFormOfAHeaderLine) {
    const std::string head = "POST / HTTP/1.1\r\n";
    // A single Transfer-Encoding gets 501 in the test above, but two of them get 400 here: the
    // repeat outranks the unsupported coding.
    const struct {
        const char* what;
        // Held as std::string because the NUL row has a zero byte in the middle; its explicit
        // length of 10 keeps the "c" and the line end behind it.
        std::string fields;
        int status;  // 0: read
    } cases[] = {
        {"plain", "Content-Length: 5\r\nX-Tavimore-Token: t\r\n", 0},
        {"no blank after the colon", "Content-Length:5\r\n", 0},
        {"a tab after the colon", "Content-Length:\t5\r\n", 0},
        {"an empty value", "X-Empty:\r\nX-Blank: \r\n", 0},
        {"a tab inside a value", "User-Agent: a\tb\r\n", 0},
        {"a blank before the colon", "Transfer-Encoding : chunked\r\n", 400},
        {"a tab before the colon", "Content-Length\t: 5\r\n", 400},
        {"a folded line", "X-A: b\r\n Transfer-Encoding: chunked\r\n", 400},
        {"a folded line by tab", "X-A: b\r\n\tc\r\n", 400},
        {"two blanks before a length", "Content-Length:  5\r\n", 400},
        {"a blank and a tab before a length", "Content-Length: \t5\r\n", 400},
        {"a blank after a length", "Content-Length: 5 \r\n", 400},
        {"a tab after a value", "Host: a\t\r\n", 400},
        {"a signed length", "Content-Length: +5\r\n", 400},
        {"a list of lengths", "Content-Length: 5, 5\r\n", 400},
        {"a hexadecimal length", "Content-Length: 0x5\r\n", 400},
        {"a bare line feed in a value", "X-A: b\nTransfer-Encoding: chunked\r\n", 400},
        {"a NUL in a value", std::string("X-A: b\0c\r\n", 10), 400},
        {"a name that is not a token", "X(A): b\r\n", 400},
        {"two tokens, the first taken so far", "X-Tavimore-Token: a\r\nX-Tavimore-Token: b\r\n", 400},
        {"two tokens in other cases", "X-Tavimore-Token: a\r\nx-tavimore-token: a\r\n", 400},
        {"two origins", "Origin: http://127.0.0.1:1\r\nOrigin: http://evil\r\n", 400},
        {"two cookie headers", "Cookie: a=1\r\nCookie: b=2\r\n", 400},
        {"two connection headers", "Connection: close\r\nConnection: keep-alive\r\n", 400},
        {"two transfer codings", "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", 400},
        {"two of a field nobody reads as one", "Accept: a\r\nAccept: b\r\n", 0},
    };
    for (const auto& c : cases) {
        // The added blank line ends the head, so Incomplete is not an expected result for these
        // rows. The rows with a length of 5 send no body and still count as Complete, which speaks
        // of the head alone.
        const auto read = read_request_head(head + c.fields + "\r\n", 1024, 16);
        EXPECT_EQ(read.state, c.status == 0 ? State::Complete : State::Refused) << c.what << ": " << read.reason;
        EXPECT_EQ(read.status, c.status) << c.what;
    }
}

TEST(ReadRequestHead, KeepsTheConnectionAliveAsTheRequestAsks) {
    // The version sets the default, alive for 1.1 and closed for 1.0, and a Connection header
    // overrides it whatever its case.
    const std::pair<std::string, bool> cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
    };
    for (const auto& [text, keep_alive] : cases) EXPECT_EQ(read_request_head(text, 128, 16).request.keep_alive, keep_alive) << text;
}

TEST(ResponseHead, CarriesTheLengthOrChunksAndTheConnection) {
    HttpResponse response;
    response.status = 404;
    response.set_header("X-A", "1");
    response.set_content("gone", "text/plain");
    EXPECT_EQ(response_head(response, 4, true),
              "HTTP/1.1 404 Not Found\r\nX-A: 1\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nConnection: keep-alive\r\n\r\n");
    // Without a known length the head announces chunks instead; the two headers never appear
    // together, since they would frame the body in two ways.
    EXPECT_EQ(response_head(response, std::nullopt, false),
              "HTTP/1.1 404 Not Found\r\nX-A: 1\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    // Chunk sizes are hexadecimal: 17 is 1 * 16 + 1, hence "11". Size 0 is the line that starts
    // the end of a chunked body.
    EXPECT_EQ(http_chunk_head(17), "11\r\n");
    EXPECT_EQ(http_chunk_head(0), "0\r\n");
}

}  // namespace
}  // namespace tavimore::platform::browser
