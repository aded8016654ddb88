#pragma once
// The framework plugin "updater": check asks the configured endpoints for a newer version; download,
// install and download_and_install fetch the program file, verify its minisign signature with the
// configured key before anything is written, and put it in place of the running program. Endpoints, key and
// install mode come only from the built-in configuration.
#include <filesystem>
#include <memory>

#include "framework/app.h"

namespace tavimore::updater {

class UpdaterPlugin final : public framework::Plugin {
public:
    // program: the file an update replaces (see running_program()).
    explicit UpdaterPlugin(std::filesystem::path program);
    ~UpdaterPlugin() override;

    std::string_view group() const override { return "updater"; }
    Result<bool> initialize(framework::AppHandle app) override;
    bool handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavimore::updater
