#pragma once
// The built-in configuration the application is built from: identity, windows, security policy,
// permissions, updater settings and the embedded front end.
#include <string>
#include <vector>

#include "framework/assets.h"
#include "framework/permissions.h"
#include "platform/rgba_image.h"
#include "platform/windows.h"

namespace tavimore::framework {

struct AppIdentity {
    std::string identifier;
    std::string product_name;
    std::string version;
    std::string description;
    std::string authors;
    std::string package_name;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;        // base64 of the minisign public key file's text
    std::string install_mode;  // "quiet"
};

struct AppContext {
    AppIdentity identity;
    std::vector<platform::WindowSpec> windows;
    std::string content_security_policy;
    PermissionSet permissions;
    UpdaterSettings updater;
    AssetSet assets;
    platform::RgbaImage default_icon;
};

}  // namespace tavimore::framework
