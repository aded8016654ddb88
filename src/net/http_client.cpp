/*
 * Sends one HTTP request through libcurl and blocks until it has a reply or an error. send checks
 * the request, sets up a fresh curl handle and runs it; curl then calls on_header, on_body and
 * on_progress, which share one Transfer living on send's stack. When the transfer fails, classify
 * reads that Transfer to tell how far the exchange got, which callers use to decide about a retry.
 * A ConnectionPool lets separate requests reuse connections, TLS sessions and DNS results.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tavimore::net {
namespace {

void init_curl_once() {
    static std::once_flag once;
    // Reached from both ConnectionPool and send, possibly on several threads at once; call_once
    // makes the later ones wait until the set-up is finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// curl passes header lines with their line ending; once it is cut, the line that closes the head
// is empty, which on_header looks for.
std::string_view trim_crlf(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// State of one running request. curl holds a raw pointer to it, so it must stay at the same
// address until curl_easy_perform returns.
struct Transfer {
    CURL* curl = nullptr;
    const Request* request = nullptr;
    bool body_started = false;
    Response response;
    std::size_t max_body = 0;
    // Lets classify tell a reply that broke off in its body from one that did not get that far.
    bool head_complete = false;
    bool over_bound = false;
    std::size_t received = 0;
    std::string sink_error;  // why the body sink refused the bytes
};

// Any return value other than the number of bytes offered makes curl end the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked before anything is stored: with a bound of 10 and 8 bytes received, a chunk of 3 is
    // refused whole, while a chunk of 2 just fits.
    if (transfer.received + bytes > transfer.max_body) {
        transfer.over_bound = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    const Request& request = *transfer.request;
    // on_body_start runs once, ahead of the first bytes, and so does not run for a reply without a
    // body.
    if (!transfer.body_started) {
        transfer.body_started = true;
        if (request.on_body_start) {
            long status = 0;
            // curl reports -1 when the length is unknown, which the callback sees as nullopt.
            curl_off_t length = -1;
            curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            request.on_body_start(status, length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                                      : std::nullopt);
        }
    }
    transfer.received += bytes;
    // With a sink the bytes go there alone and response.body stays empty.
    if (request.body_sink) {
        if (auto stored = request.body_sink(std::string_view(data, bytes)); !stored) {
            transfer.sink_error = stored.error();
            return 0;
        }
    } else {
        transfer.response.body.append(data, bytes);
    }
    // Runs after the bytes were stored, so progress does not count a chunk that the sink refused.
    if (request.on_body_chunk) request.on_body_chunk(bytes);
    return bytes;
}

// Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& cancel = *static_cast<const std::atomic<bool>*>(user);
    return cancel.load() ? 1 : 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line = trim_crlf(std::string_view(data, bytes));
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim (1xx) or redirect response came before; keep only the last head.
        transfer.response.headers.clear();
        // Reset along with the headers, so a failure before the next head is complete is not taken
        // for a body failure.
        transfer.head_complete = false;
    } else if (line.empty()) {
        transfer.head_complete = true;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer.response.headers.push_back(
            {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
    }
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

Error setup_error(std::string what) { return Error{ErrorKind::Setup, std::move(what)}; }

// Turns a curl failure into an ErrorKind. The Transfer flags come first because a refused chunk
// reaches curl only as a general write error, which would hide the real reason.
Error classify(CURLcode code, CURL* curl, const Transfer& transfer, const char* detail) {
    // curl's own detail text is preferred; the buffer starts zeroed, so an empty one means curl
    // wrote nothing there.
    std::string message = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
    if (transfer.over_bound) {
        return Error{ErrorKind::Body, "reply body exceeds " + std::to_string(transfer.max_body) + " bytes"};
    }
    if (!transfer.sink_error.empty()) return Error{ErrorKind::Body, transfer.sink_error};
    if (code == CURLE_ABORTED_BY_CALLBACK) return Error{ErrorKind::Cancelled, "cancelled"};
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Error{ErrorKind::Refused, std::move(message)};
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return Error{ErrorKind::Connect, std::move(message)};
    case CURLE_COULDNT_CONNECT:
        return Error{ErrorKind::Connect, std::move(message), false, true};
    default:
        break;
    }
    const bool timed_out = code == CURLE_OPERATION_TIMEDOUT;
    // The head had arrived, so the server has answered and the failure concerns the rest of the
    // reply.
    if (transfer.head_complete) return Error{ErrorKind::Body, std::move(message), timed_out};
    // Zero bytes sent gives Connect, which map_transport_failure retries; anything more gives
    // NoReply, which it treats as final.
    long request_bytes = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &request_bytes);
    // Nothing of the request went out (a connect time-out, a failed TLS handshake): the server saw nothing.
    return Error{request_bytes == 0 ? ErrorKind::Connect : ErrorKind::NoReply, std::move(message), timed_out};
}

}  // namespace

// curl's share handle, locked per kind of shared data as libcurl requires when several threads use it.
struct ConnectionPool::Impl {
    CURLSH* share = nullptr;
    // One mutex per kind of data, indexed by the curl_lock_data value that curl passes to the
    // callbacks.
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

ConnectionPool::ConnectionPool() : impl_(std::make_unique<Impl>()) {
    init_curl_once();
    impl_->share = curl_share_init();
    if (impl_->share == nullptr) return;  // requests then simply open their own connections
    // The unary plus turns the lambda into a plain function pointer, which a variadic call such as
    // curl_share_setopt needs.
    curl_share_setopt(impl_->share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->locks[data].lock();
    });
    curl_share_setopt(impl_->share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* user) {
        static_cast<Impl*>(user)->locks[data].unlock();
    });
    // Impl sits on the heap behind impl_, so this pointer stays valid for as long as the pool
    // lives.
    curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
    curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

ConnectionPool::~ConnectionPool() {
    // Runs before impl_ is destroyed, so the mutexes still exist if curl locks during clean-up. No
    // request may be using the share by then.
    if (impl_->share != nullptr) curl_share_cleanup(impl_->share);
}

// The explicit length 3 keeps the NUL in the set. A NUL would cut the text short where it is
// passed on through c_str().
bool has_line_break(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Uses curl's own parser, so the host seen here is read the same way as by the transfer code.
std::optional<UrlParts> parse_url(std::string_view url) {
    if (has_line_break(url)) return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK) return std::nullopt;
        std::string out(text);
        // curl allocated the text, so it has to be released with curl_free after the copy.
        curl_free(text);
        return out;
    };
    auto scheme = part(CURLUPART_SCHEME);
    auto host = part(CURLUPART_HOST);
    if (!scheme || !host) return std::nullopt;
    return UrlParts{*scheme, *host};
}

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& h : headers) {
        // The first match wins when a header occurs more than once; the others remain in headers.
        if (iequals(h.name, name)) return h.value;
    }
    return std::nullopt;
}

// A reply with any HTTP status counts as success here, so a 404 is a Response and not an Error.
// Errors cover requests that were refused, could not be set up or did not complete.
HttpResult send(const Request& request) {
    for (const auto& h : request.headers) {
        // A line break in a name or value would begin a new header line, and a colon in the name
        // would move the point where the value starts.
        if (has_line_break(h.name) || has_line_break(h.value) || h.name.empty() || h.name.find(':') != std::string::npos) {
            return std::unexpected(Error{ErrorKind::Refused, "a header name or value holds a line break or is malformed"});
        }
    }
    if (has_line_break(request.method) || request.method.empty()) {
        return std::unexpected(Error{ErrorKind::Refused, "invalid request method"});
    }
    if (has_line_break(request.url)) return std::unexpected(Error{ErrorKind::Refused, "the address holds a line break"});
    for (const auto& part : request.form) {
        // These texts end up in the header lines of the form part, unlike its data, which may hold
        // any bytes.
        if (has_line_break(part.name) || (part.filename && has_line_break(*part.filename)) ||
            (part.content_type && has_line_break(*part.content_type))) {
            return std::unexpected(setup_error("form part " + part.name + " holds a line break"));
        }
    }

    init_curl_once();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected(setup_error("could not create a curl handle"));
    CURL* h = curl.get();

    Transfer transfer;
    transfer.curl = h;
    transfer.request = &request;
    transfer.max_body = request.max_body_bytes;
    char detail[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for its time-outs, which would be unsuitable when requests run
    // on several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
    // Redirect targets are held to the same protocols as the first address.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // Zero would mean no time-out to curl, so the shortest value passed on is 1 ms.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, request.timeout.count())));
    if (request.connect_timeout)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::max<std::int64_t>(1, request.connect_timeout->count())));
    // share is null if the pool could not be created; the request then runs without sharing.
    if (request.pool) curl_easy_setopt(h, CURLOPT_SHARE, request.pool->impl().share);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (request.low_speed) {
        // Works together with the time below: the transfer is ended as timed out once its speed
        // stays under the limit for that many seconds.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.low_speed->bytes_per_second));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed->time.count()));
    }
    if (request.cancel) {
        // A flag that is already set ends the call before any connection is made; from here on
        // on_progress watches it.
        if (request.cancel->load()) return std::unexpected(Error{ErrorKind::Cancelled, "cancelled"});
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
        // The cast only fits curl's void pointer parameter; on_progress reads the flag through a
        // const reference.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel.get()));
        // curl leaves the progress callback off by default, and without this line a cancel would
        // go unnoticed.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    std::unique_ptr<curl_slist, CurlDeleter> headers;
    auto add_header = [&](const std::string& line) -> bool {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        // On failure the old list is still intact and still owned by headers, so it is freed as
        // usual.
        if (!next) return false;
        (void)headers.release();
        // Ownership was released first because next normally is the same list head; resetting
        // without that would free the list just extended.
        headers.reset(next);
        return true;
    };
    for (const auto& hd : request.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        if (!add_header(hd.value.empty() ? hd.name + ";" : hd.name + ": " + hd.value)) {
            return std::unexpected(setup_error("out of memory for headers"));
        }
    }
    // A name with nothing after the colon removes a header that curl would add itself. With
    // "Expect: 100-continue" curl could pause before sending a larger body.
    if (!add_header("Expect:")) return std::unexpected(setup_error("out of memory for headers"));
    // Without a body curl would still announce a form-encoded one on POST and the like; say nothing instead.
    const bool names_type = std::ranges::any_of(request.headers, [](const Header& hd) { return iequals(hd.name, "content-type"); });
    if (request.body.empty() && request.form.empty() && !names_type && !add_header("Content-Type:"))
        return std::unexpected(setup_error("out of memory for headers"));
    // curl keeps the pointer without copying the list, so headers has to live until the transfer
    // is over.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlDeleter> mime;
    if (!request.form.empty()) {
        mime.reset(curl_mime_init(h));
        if (!mime) return std::unexpected(setup_error("could not create the form"));
        for (const auto& part : request.form) {
            curl_mimepart* p = curl_mime_addpart(mime.get());
            if (!p || curl_mime_name(p, part.name.c_str()) != CURLE_OK ||
                curl_mime_data(p, part.data.data(), part.data.size()) != CURLE_OK ||
                (part.filename && curl_mime_filename(p, part.filename->c_str()) != CURLE_OK) ||
                (part.content_type && curl_mime_type(p, part.content_type->c_str()) != CURLE_OK)) {
                return std::unexpected(setup_error("could not build form part " + part.name));
            }
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
        // MIMEPOST already implies POST; for other methods this replaces the method word and
        // leaves the form handling as it is.
        if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // NOBODY also tells curl to expect no reply body, which changing the method word alone
        // would not do.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "GET" || !request.body.empty()) {
            // The size is given explicitly, as curl would otherwise measure the body up to its
            // first NUL.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // The body is not copied, so the caller's Request must stay unchanged until send
            // returns.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        }
        if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    // Blocks for the whole exchange; the callbacks run on this thread during the call.
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) return std::unexpected(classify(code, h, transfer, detail));
    // The status is filled in only after success; on_body asks curl for it separately because it
    // runs earlier.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

}  // namespace tavimore::net
