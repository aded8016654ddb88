#pragma once
// Whether a text looks like it holds a secret (a labelled password, a token, a private key, ...).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavimore::sensitive {

// True when any built-in pattern matches anywhere in the UTF-8 text, or when a search cannot finish
// (match limit, engine error): such a text is treated as sensitive. Safe to call from any thread; the
// first call builds the compiled set.
bool looks_sensitive(std::string_view text);

// The engine's step limit for a search of a text this long.
std::uint32_t match_limit_for(std::size_t text_bytes);

// Builds the compiled set now (start-up may call it to pay the cost early). Later calls do nothing.
void load_sensitive_patterns();

}  // namespace tavimore::sensitive
