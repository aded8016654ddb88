#pragma once
// Managed state that the start-up code registers once: what the AI commands need beyond the desktop's
// credential store and clipboard. Left as constructed, the managed service answers "not signed in",
// usage goes nowhere and the locale is empty.
#include <memory>

#include "ai/cancellation.h"
#include "ai/context.h"
#include "ai/managed_provider.h"

namespace tavimore::ai {

struct AiServices {
    std::shared_ptr<ManagedProvider> managed = std::make_shared<SignedOutManagedProvider>();
    UsageSink record_usage = {};
    LocaleSource current_locale = {};
    ProviderEndpoints endpoints = {};
    std::shared_ptr<RunCancellation> cancellation = std::make_shared<RunCancellation>();

    AiContext context(platform::CredentialStore& credentials, platform::Clipboard& clipboard) const {
        static SignedOutManagedProvider signed_out;
        return AiContext{credentials, clipboard, managed ? *managed : signed_out, record_usage, current_locale, endpoints};
    }
};

}  // namespace tavimore::ai
