#pragma once
// The built-in configuration: identity, the five windows, the security policy, the permission set and the
// updater settings. Nothing of it is read from disk at run time.
#include "framework/context.h"

namespace tavimore::config {

// The program's identifier, name, version, description, authors and package name.
framework::AppIdentity app_identity();

// The application context, with the embedded front end moved into it.
framework::AppContext build_generated_context(framework::AssetSet assets);

// The updater's endpoint, public key and install mode (deployment settings of this build).
framework::UpdaterSettings updater_settings();
// This build's version, from the VERSION file (tools/sign-update finds it in the program file).
std::string app_version();

// The embedded front end of this build.
framework::AssetSet embedded_assets();

}  // namespace tavimore::config
