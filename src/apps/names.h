#pragma once
// Rules about application names: file names and stems of paths, terminals, our own names, the browser
// and runtime hosts whose window title names the real application, and installed entries not worth listing.
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::apps {

// The text after the last "\" or "/" (the whole path when it holds neither).
std::string_view file_name_of(std::string_view path);
// The file name less its last extension (".bashrc" stays whole); none when the file name is empty.
std::optional<std::string> file_stem_of(std::string_view path);

bool is_terminal_app(std::string_view exe_name);
// "Bexona Tavimore" or "Tavimore", compared after lower-casing, exactly.
bool is_own_app_name(std::string_view name);

// The application a host process shows, from its window title ("chrome" + "... Gmail ..." -> "Gmail");
// host compared without regard to ASCII case, title text case-sensitively, first rule wins.
std::optional<std::string> hosted_app_name(std::string_view host, std::string_view title);

// Whether a lower-cased installed display name is an update, runtime or SDK entry that is not listed.
bool is_hidden_installed_name(std::string_view lowered_name);

}  // namespace tavimore::apps
