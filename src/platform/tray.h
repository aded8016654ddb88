#pragma once
// The tray icon with its menu.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "platform/rgba_image.h"

namespace tavimore::platform {

struct TrayMenuItem {
    std::string id;
    std::string label;
};

enum class TrayButton { Left, Right, Middle };
enum class TrayButtonState { Down, Up };

// What happened on the icon itself. Only clicks carry a button and its state.
struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
    TrayButton button = TrayButton::Left;
    TrayButtonState state = TrayButtonState::Up;
};

struct TraySpec {
    RgbaImage icon;
    std::string tooltip;
    std::vector<TrayMenuItem> items;
    std::function<void(const std::string& item_id)> on_menu;  // on the event loop
    std::function<void(const TrayIconEvent&)> on_icon;       // on the event loop
};

class Tray {
public:
    virtual ~Tray() = default;
    // Creates the icon and its menu once; they live as long as the process.
    virtual Result<void> create(TraySpec spec) = 0;
    virtual Result<void> set_item_label(std::string_view item_id, std::string_view label) = 0;
    // Whether a tray host shows the icon now. Without one, the icon cannot bring a hidden window back.
    virtual bool shown() const = 0;
    // A short message from the icon's program (a desktop notification). done hears on the event loop whether
    // it was handed to something that shows it.
    virtual void notify(std::string title, std::string body, std::function<void(Result<void>)> done) = 0;
};

}  // namespace tavimore::platform
