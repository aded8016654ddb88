#include "platform/linux/secret_credentials.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

std::string seconds_text(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Runs a keyring call on a thread of its own and waits for it no longer than the limit. A call past the
// limit is cancelled and left to end by itself (a keyring that is stopped may never answer it at all); its
// late answer is dropped.
template <class T>
CredentialResult<T> within(std::chrono::milliseconds limit, std::function<CredentialResult<T>(GCancellable*)> call) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<CredentialResult<T>> answer;
    };
    auto shared = std::make_shared<Shared>();
    GCancellable* cancellable = g_cancellable_new();
    g_object_ref(cancellable);  // the thread's
    std::thread([shared, call = std::move(call), cancellable] {
        auto answer = call(cancellable);
        g_object_unref(cancellable);
        std::lock_guard lock(shared->mutex);
        shared->answer = std::move(answer);
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    const bool answered = shared->done.wait_for(lock, limit, [&] { return shared->answer.has_value(); });
    if (!answered) g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (!answered)
        return std::unexpected(CredentialError{CredentialError::Kind::Failure, "the keyring did not answer within " + seconds_text(limit)});
    return std::move(*shared->answer);
}

}  // namespace

CredentialResult<std::string> SecretServiceCredentials::read(std::string_view service, std::string_view user) {
    return within<std::string>(answer_limit_, [s = std::string(service), u = std::string(user)](GCancellable* cancel) -> CredentialResult<std::string> {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), cancel, &error, "service", s.c_str(), "user", u.c_str(), nullptr);
        if (error != nullptr) return std::unexpected(failure(error));
        if (secret == nullptr) return std::unexpected(not_found());
        std::string out(secret);
        secret_password_free(secret);  // wipes the memory
        return out;
    });
}

CredentialResult<void> SecretServiceCredentials::write(std::string_view service, std::string_view user, std::string_view secret) {
    return within<void>(answer_limit_, [s = std::string(service), u = std::string(user), value = std::string(secret)](GCancellable* cancel) -> CredentialResult<void> {
        const std::string label = "Bexona Tavimore: " + u;
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), cancel,
                                                           &error, "service", s.c_str(), "user", u.c_str(), nullptr);
        // With no keyring yet, the store asks for one to be made; a person who cancels that leaves the default
        // keyring's name pointing at nothing, and the store then calls an object that is not there (which GDBus
        // reports as a method unknown there).
        if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)) {
            g_error_free(error);
            return std::unexpected(CredentialError{CredentialError::Kind::Failure, "there is no keyring to keep it in (making one was cancelled)"});
        }
        if (error != nullptr) return std::unexpected(failure(error));
        // A dismissed unlock prompt ends the store with no error of its own.
        if (!stored) return std::unexpected(CredentialError{CredentialError::Kind::Failure, "the keyring did not store it (its unlock prompt was dismissed or the request refused)"});
        return {};
    });
}

CredentialResult<void> SecretServiceCredentials::remove(std::string_view service, std::string_view user) {
    return within<void>(answer_limit_, [s = std::string(service), u = std::string(user)](GCancellable* cancel) -> CredentialResult<void> {
        GError* error = nullptr;
        const gboolean removed = secret_password_clear_sync(schema(), cancel, &error, "service", s.c_str(), "user", u.c_str(), nullptr);
        if (error != nullptr) return std::unexpected(failure(error));
        if (!removed) return std::unexpected(not_found());
        return {};
    });
}

}  // namespace tavimore::platform::linux_desktop
