#include "platform/linux/secret_credentials.h"

#include <libsecret/secret.h>

namespace tavimore::platform::linux_desktop {

namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = [] {
        SecretSchema s{};
        s.name = "app.tavimore.desktop.Credential";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;  // entries are found by (service, user) alone, whoever wrote them
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &kSchema;
}

CredentialError failure(GError* error) {
    CredentialError out{CredentialError::Kind::Failure, error != nullptr && error->message != nullptr ? error->message : "Secret Service failure"};
    if (error != nullptr) g_error_free(error);
    return out;
}

CredentialError not_found() { return {CredentialError::Kind::NotFound, "No matching entry found in secure storage"}; }

}  // namespace

CredentialResult<std::string> SecretServiceCredentials::read(std::string_view service, std::string_view user) {
    const std::string s(service), u(user);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "user", u.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(failure(error));
    if (secret == nullptr) return std::unexpected(not_found());
    std::string out(secret);
    secret_password_free(secret);  // wipes the memory
    return out;
}

CredentialResult<void> SecretServiceCredentials::write(std::string_view service, std::string_view user, std::string_view secret) {
    const std::string s(service), u(user), value(secret);
    const std::string label = "Bexona Tavimore: " + u;
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                                       &error, "service", s.c_str(), "user", u.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(failure(error));
    // A dismissed unlock prompt ends the store with no error of its own.
    if (!stored) return std::unexpected(CredentialError{CredentialError::Kind::Failure, "the keyring did not store it (its unlock prompt was dismissed or the request refused)"});
    return {};
}

CredentialResult<void> SecretServiceCredentials::remove(std::string_view service, std::string_view user) {
    const std::string s(service), u(user);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "user", u.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(failure(error));
    if (!removed) return std::unexpected(not_found());
    return {};
}

}  // namespace tavimore::platform::linux_desktop
