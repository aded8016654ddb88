#pragma once
// E-mail code sign-in, the account shown to the user, the sign-in providers the service offers, and the
// code exchange that ends a browser sign-in.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.h"
#include "framework/result.h"
#include "managed/connection.h"
#include "managed/session.h"

namespace tavimore::managed {

struct ManagedAccount {
    std::string email;
    bool operator==(const ManagedAccount&) const = default;
};

Json to_json(const ManagedAccount& account);
// "email" when it is a string, else the empty text.
ManagedAccount account_from_reply(const Json& reply);
// The string elements of "enabledProviders", or ["google"] when there are none.
std::vector<std::string> enabled_providers_from_reply(const Json& reply);

class ManagedAccounts {
public:
    // start_warmup runs at the start of every account-status fetch (the connection's warm_managed_ai).
    ManagedAccounts(const ManagedConnection& connection, SessionKeeper& session, std::function<void()> start_warmup);

    Result<void> send_email_code(std::string_view email);
    Result<ManagedAccount> verify_email_code(std::string_view email, std::string_view code);
    Result<ManagedAccount> fetch_account_status();
    Result<std::vector<std::string>> fetch_enabled_providers();
    // The browser sign-in's last step: code and PKCE verifier for a session, then the account.
    Result<ManagedAccount> exchange_oauth_code(std::string_view code, std::string_view verifier);

private:
    // POSTs an auth body and keeps the session of a 2xx reply; other statuses answer rejected_text.
    Result<void> sign_in_with(std::string_view path, const nlohmann::json& body, std::string_view rejected_text);

    const ManagedConnection& connection_;
    SessionKeeper& session_;
    std::function<void()> start_warmup_;
};

}  // namespace tavimore::managed
