// Glue of the managed-service commands. The e-mail sign-in, account, provider and sign-out commands run their
// worker on the blocking pool; the browser sign-in, its cancel, the warm-up, the session check and the
// deployment check answer directly (the browser sign-in waits on threads of its own).
#include "main/glue.h"
#include "oauth/managed_services.h"

namespace tavimore::app {
namespace {

oauth::ManagedServices& managed_of(const Call& call) { return call.state<oauth::ManagedServices>("managed"); }

Reply account_reply(const Result<managed::ManagedAccount>& account) {
    return reply_of(account, [](const managed::ManagedAccount& a) { return managed::to_json(a); });
}

}  // namespace

void add_managed_commands(CommandTable& table) {
    table.add("warm_managed_ai", CommandKind::Sync, [](Call& call) -> Reply {
        managed_of(call).client->connection().warm_managed_ai();
        return null_reply();
    });
    table.add("has_managed_session", CommandKind::Sync, [](Call& call) -> Reply {
        return Json(managed_of(call).client->session().has_managed_session());
    });
    // Whether this build can reach a managed service at all, so the front end offers no sign-in without one.
    table.add("has_managed_deployment", CommandKind::Sync, [](Call& call) -> Reply {
        return Json(managed_of(call).client->connection().require_configured().has_value());
    });
    table.add("managed_oauth_signin", CommandKind::Sync, [](Call& call) -> Reply {
        auto provider = call.arg<std::string>("provider");
        auto email = call.optional_arg<std::string>("email");
        return reply_of(managed_of(call).signin->start(provider, email));
    });
    table.add("managed_oauth_cancel", CommandKind::Sync, [](Call& call) -> Reply {
        managed_of(call).signin->cancel();
        return null_reply();
    });

    table.add("managed_request_code", CommandKind::Async, [](Call& call) -> Reply {
        auto client = managed_of(call).client;
        auto email = call.arg<std::string>("email");
        return reply_of(off_the_runtime<void>(call, [=] { return client->accounts().send_email_code(email); }));
    });
    table.add("managed_verify_code", CommandKind::Async, [](Call& call) -> Reply {
        auto client = managed_of(call).client;
        auto email = call.arg<std::string>("email");
        auto code = call.arg<std::string>("code");
        return account_reply(off_the_runtime<managed::ManagedAccount>(
            call, [=] { return client->accounts().verify_email_code(email, code); }));
    });
    table.add("managed_account_status", CommandKind::Async, [](Call& call) -> Reply {
        auto client = managed_of(call).client;
        return account_reply(
            off_the_runtime<managed::ManagedAccount>(call, [=] { return client->accounts().fetch_account_status(); }));
    });
    table.add("managed_enabled_providers", CommandKind::Async, [](Call& call) -> Reply {
        auto client = managed_of(call).client;
        return reply_of(off_the_runtime<std::vector<std::string>>(
            call, [=] { return client->accounts().fetch_enabled_providers(); }));
    });
    table.add("managed_sign_out", CommandKind::Async, [](Call& call) -> Reply {
        auto client = managed_of(call).client;
        return reply_of(off_the_runtime<void>(call, [=] { return client->session().sign_out_session(); }));
    });
}

}  // namespace tavimore::app
