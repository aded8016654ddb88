#include "shortcuts/shortcuts.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "text/text.h"

namespace tavimore::shortcuts {

namespace {

constexpr std::array<std::string_view, 4> kRoleWords = {"panel", "inline-mode", "capture", "voice"};
constexpr std::array<Role, 4> kRoles = {Role::Panel, Role::InlineMode, Role::Capture, Role::Voice};

struct Registered {
    Role role;
    platform::Accelerator accelerator;
};

// The set now in force, and one registration at a time.
struct ShortcutsState {
    std::mutex mutex;
    std::vector<Registered> in_force;
};

ShortcutsState& shortcuts_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<ShortcutsState>()) return *state;
    app.manage<ShortcutsState>();
    return *app.try_state<ShortcutsState>();
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string failure(std::size_t role, std::string_view text, std::string_view error) {
    return "Could not register " + std::string(kRoleWords[role]) + " shortcut " + std::string(text) + ": " + std::string(error);
}

// Registers the set in order; answers the index and error of the first that fails. With keep_going, the
// roles after a failure are still tried and the ones that registered are kept in `done`.
std::optional<std::pair<std::size_t, std::string>> register_all(const framework::AppHandle& app, platform::GlobalShortcuts& shortcuts,
                                                                 const std::vector<Registered>& set, PressHandler on_press,
                                                                 bool keep_going, std::vector<Registered>* done) {
    std::optional<std::pair<std::size_t, std::string>> first_failure;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto role = set[i].role;
        auto registered = shortcuts.register_shortcut(set[i].accelerator, [app, role, on_press](platform::ShortcutState state) {
            if (state == platform::ShortcutState::Pressed) on_press(app, role);
        });
        if (registered) {
            if (done != nullptr) done->push_back(set[i]);
            continue;
        }
        if (!first_failure) first_failure.emplace(i, registered.error());
        if (!keep_going) break;
    }
    return first_failure;
}

}  // namespace

Result<std::string> register_shortcuts(const framework::AppHandle& app, std::array<std::string, 4> accelerators,
                                       PressHandler on_press) {
    for (auto& text : accelerators) text = std::string(text::trim(text));
    for (std::size_t i = 0; i < accelerators.size(); ++i)
        for (std::size_t j = i + 1; j < accelerators.size(); ++j)
            if (!accelerators[i].empty() && ascii_iequals(accelerators[i], accelerators[j])) return fail("Shortcuts must all be different.");

    // Every text is checked before anything is unregistered, so a bad one leaves the working set in force.
    std::vector<Registered> wanted;
    std::vector<std::size_t> wanted_roles;
    for (std::size_t i = 0; i < accelerators.size(); ++i) {
        if (accelerators[i].empty()) continue;
        auto parsed = platform::parse_accelerator(accelerators[i]);
        if (!parsed) return fail(failure(i, accelerators[i], parsed.error()));
        wanted.push_back({kRoles[i], *parsed});
        wanted_roles.push_back(i);
    }

    auto* shortcuts = app.desktop().shortcuts;
    if (shortcuts == nullptr) return fail("global shortcuts are not available on this desktop");
    auto& state = shortcuts_state(app);
    std::lock_guard lock(state.mutex);
    (void)shortcuts->unregister_all();
    // A set that cannot be registered whole gives way to the one in force before it; at start, with none in
    // force yet, every default that can be registered is kept.
    const bool first = state.in_force.empty();
    std::vector<Registered> done;
    if (auto failed = register_all(app, *shortcuts, wanted, on_press, first, &done)) {
        if (first) {
            state.in_force = std::move(done);
        } else {
            (void)shortcuts->unregister_all();
            (void)register_all(app, *shortcuts, state.in_force, on_press, true, nullptr);
        }
        const auto role = wanted_roles[failed->first];
        return fail(failure(role, accelerators[role], failed->second));
    }
    state.in_force = std::move(wanted);
    return "Shortcuts registered (panel: " + accelerators[0] + ", inline: " + accelerators[1] + ", capture: " + accelerators[2] +
           ", voice: " + accelerators[3] + ").";
}

}  // namespace tavimore::shortcuts
