#pragma once
// The framework plugin "updater": status says whether this build has an update server; check asks the
// configured endpoints for a newer version and says whether this copy can take it; download, install and
// download_and_install stream the program file beside the program, verify its minisign signature on that
// file and put it in place of the running program; cancel stops a download. Endpoints, key and
// install mode come only from the built-in configuration.
#include <filesystem>
#include <memory>

#include "framework/app.h"
#include "net/http_client.h"
#include "updater/limits.h"

namespace tavimore::updater {

class UpdaterPlugin final : public framework::Plugin {
public:
    // program: the file an update replaces (see running_program()); stall: when a slow download gives up.
    explicit UpdaterPlugin(std::filesystem::path program,
                           net::Request::LowSpeed stall = {kStallBytesPerSecond, kStallTimeout});
    ~UpdaterPlugin() override;

    std::string_view group() const override { return "updater"; }
    Result<bool> initialize(framework::AppHandle app) override;
    bool handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavimore::updater
