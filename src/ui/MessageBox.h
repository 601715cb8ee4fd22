#pragma once

#include <QString>

#include <optional>

namespace quellmoor::ui {

// A modal note with an OK button. An empty title means the application's own title.
class MessageBox {
public:
    enum class Icon { None, Warning, Critical };
    virtual ~MessageBox() = default;
    virtual void show(const QString& text, const QString& title = {}, Icon icon = Icon::None,
                      bool systemModal = false) = 0;
    // A note with two buttons; true when the user chose `accept`. Nothing, and nothing shown,
    // where nobody can be asked (no window).
    virtual std::optional<bool> ask(const QString& text, const QString& accept,
                                    const QString& reject, Icon icon = Icon::None) {
        Q_UNUSED(text);
        Q_UNUSED(accept);
        Q_UNUSED(reject);
        Q_UNUSED(icon);
        return std::nullopt;
    }
};

} // namespace quellmoor::ui
