#pragma once
// A scripted HTTP server on 127.0.0.1 and a free port. It records every request (method, path, query,
// headers, body, multipart parts in order) and answers from replies the test scripted per method and path.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tavimore::test {

struct RecordedPart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string data;
};

struct RecordedRequest {
    std::string method;
    std::string path;  // without the query
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                // empty for multipart requests: see parts
    std::vector<RecordedPart> parts;  // multipart/form-data parts in the order sent

    // First header of that name (ASCII case ignored).
    std::optional<std::string> header(std::string_view name) const;
    std::size_t header_count(std::string_view name) const;
};

struct Reply {
    int status = 200;
    std::string body{};
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers{};
};

class FakeHttpServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    std::string url() const;  // "http://127.0.0.1:<port>", no trailing slash

    // Replies for method and path are played in the order scripted; the last one then repeats.
    // A request nobody scripted gets 404 with {"error":"unscripted"}.
    void script(std::string method, std::string path, Reply reply);
    void script(std::string method, std::string path, Handler handler);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;

private:
    Reply answer(const RecordedRequest& request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::map<std::pair<std::string, std::string>, std::vector<Handler>> scripts_;
    std::map<std::pair<std::string, std::string>, std::size_t> played_;
};

}  // namespace tavimore::test
