#pragma once

#include <optional>
#include <string>

namespace quellmoor::ui {

// A modal note with an OK button, its texts in UTF-8. An empty title means the application's
// own title.
class MessageBox {
public:
    enum class Icon { None, Warning, Critical };
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text, const std::string& title = {},
                      Icon icon = Icon::None, bool systemModal = false) = 0;
    // A note with two buttons; true when the user chose `accept`. Nothing, and nothing shown,
    // where nobody can be asked (no window).
    virtual std::optional<bool> ask(const std::string& /*text*/, const std::string& /*accept*/,
                                    const std::string& /*reject*/, Icon /*icon*/ = Icon::None) {
        return std::nullopt;
    }
};

} // namespace quellmoor::ui
