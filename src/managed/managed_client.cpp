/*
 * Wires the managed client's parts together; members are built in declaration order, so
 * connection_ exists before the parts that receive it.
 */
#include "managed/managed_client.h"

namespace tavimore::managed {

ManagedClient::ManagedClient(Result<ManagedEndpoint> endpoint, platform::CredentialStore& credentials,
                             platform::Clock& clock, ManagedTimeouts timeouts)
    : connection_(std::move(endpoint), timeouts),
      session_(connection_, credentials, clock),
      ai_(connection_, session_, clock),
      accounts_(connection_, session_, [this] { connection_.warm_managed_ai(); }),
      provider_(ai_) {}

}  // namespace tavimore::managed
