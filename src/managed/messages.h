#pragma once
// User-facing texts of the managed client that more than one call answers. The front end recognises
// "not signed in" by content.
#include <string_view>

#include "ai/managed_provider.h"

namespace tavimore::managed {

inline constexpr std::string_view kNotSignedIn = ai::kNotSignedIn;
inline constexpr std::string_view kSignInExpired = "Your Tavimore sign-in expired. Please sign in again.";
inline constexpr std::string_view kCouldNotReach = "Couldn't reach Tavimore AI. Please try again.";
inline constexpr std::string_view kBusy = "Tavimore AI is busy right now. Please try again in a moment.";
inline constexpr std::string_view kEmptyResponse = "Empty AI response.";

}  // namespace tavimore::managed
