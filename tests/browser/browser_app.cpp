/*
 * Assembles a complete application whose pages a real HTTP host serves while the desktop beneath
 * is simulated. Construction starts the host, builds the application around the test commands and
 * runs its loop on a separate thread, returning once a first call has been answered. Page messages
 * then reach the handler through the host, and the destructor takes everything down in the order
 * the threads need.
 */
#include "browser/browser_app.h"

#include <brotli/encode.h>

#include <stdexcept>
#include <vector>

namespace tavimore::test {

namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    // The size goes in as the capacity of the buffer and comes back as the number of bytes
    // written; without the resize below, unused zero bytes would follow the compressed data.
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                               reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()))
        throw std::runtime_error("brotli failed");
    out.resize(size);
    return out;
}

const std::vector<std::uint8_t>& page_bytes() {
    // Compressed on first use and kept for the whole process, so each fixture shares the same
    // bytes.
    static const auto bytes = compress(
        "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"UTF-8\" />\n"
        "    <script type=\"module\" crossorigin src=\"/assets/app.js\"></script>\n  </head>\n"
        "  <body><div id=\"root\"></div></body>\n</html>\n");
    return bytes;
}

const std::vector<std::uint8_t>& script_bytes() {
    static const auto bytes = compress("window.__TEST_LOADED__ = true;\n");
    return bytes;
}

framework::AppContext test_context() {
    framework::AppContext context;
    context.identity.product_name = "Bexona Tavimore";
    platform::WindowSpec main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Main";
    main.size = {980, 760};
    main.visible = true;
    platform::WindowSpec voice;
    voice.label = "voice";
    voice.url = "index.html?window=voice";
    voice.title = "Voice";
    voice.size = {360, 380};
    context.windows = {main, voice};
    context.content_security_policy = std::string(kTestPolicy);
    context.permissions.windows = {"main", "voice"};
    // "echo", "fail_with" and "hold" work without being listed, whereas plugin commands need an
    // entry. Leaving out "plugin:window|show" gives tests a command that is refused.
    context.permissions.commands = {"plugin:event|emit", "plugin:window|hide"};
    // The last argument holds the script hash that pages must carry in the script-src part of
    // their policy.
    context.assets = framework::AssetSet({{"/index.html", page_bytes()}, {"/assets/app.js", script_bytes()}}, {"'sha256-test'"});
    return context;
}

}  // namespace

BrowserApp::BrowserApp()
    : desktop_(platform::sim::SimDesktopOptions{.virtual_time = true, .app_data_dir = {}, .web = &host_}) {
    host_.enable_control_surface(desktop_);
    if (auto started = host_.start(); !started) throw std::runtime_error(started.error());
    framework::AppBuilder builder;
    builder.invoke_handler([this](framework::Invocation& call, framework::AppHandle) {
        const auto& args = std::get<Json>(call.payload);
        // Counted before the name is looked at, so unknown commands that get this far count too.
        // The constructor's own echo is included, so tests should compare with an earlier count
        // instead of zero.
        ++calls_;
        if (call.name == "echo") {
            call.responder.resolve(args);
        } else if (call.name == "fail_with") {
            call.responder.reject(args.at("text").get<std::string>());
        } else if (call.name == "hold") {
            // The responder is stored before the promise is fulfilled, so a test that has waited
            // on held_arrived() can release the call. Use "hold" once per fixture: a promise
            // cannot be fulfilled twice.
            held_ = call.responder;
            held_arrived_.set_value();
        } else {
            // Declining a name leaves it to the framework, which answers that the command was not
            // found.
            return false;
        }
        return true;
    });
    auto built = builder.build(test_context(), desktop_.desktop());
    if (!built || !built->app) throw std::runtime_error(built ? "no app" : built.error());
    app_ = std::move(built->app);
    loop_ = std::thread([this] { app_->run(); });
    // A call is served only once the windows exist and setup has run: from here on events reach the pages.
    if (!app_->invoke("main", "echo", Json::object()).get().ok) throw std::runtime_error("the app did not start");
}

BrowserApp::~BrowserApp() {
    // The loop must end before the join can return. The application goes last, once neither its
    // loop nor the host can still call into it, and while desktop_ and host_ still exist.
    app_->handle().exit(0);
    loop_.join();
    host_.stop();
    app_.reset();
}

std::unique_ptr<httplib::Client> BrowserApp::client(bool with_token) const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", host_.port());
    client->set_read_timeout(30, 0);  // a safety net against a hung test, not a measurement
    if (with_token) client->set_default_headers(token_header());
    return client;
}

httplib::Headers BrowserApp::token_header() const { return {{"X-Tavimore-Token", host_.token()}}; }

httplib::Result BrowserApp::ipc(std::string_view window, const std::string& body) const {
    return client()->Post(("/__tavimore/ipc?window=" + std::string(window)).c_str(), body, "application/json");
}

httplib::Result BrowserApp::control(std::string_view verb, const std::string& body) const {
    return client()->Post(("/__control/" + std::string(verb)).c_str(), body, "application/json");
}

void BrowserApp::release_held(std::string value) {
    // With no held call this does nothing.
    if (held_) held_->resolve(std::move(value));
}

}  // namespace tavimore::test
