#pragma once

#include <QString>

// A modal note with an OK button. An empty title means the application's own title.
class MessageBox {
public:
    enum class Icon { None, Warning, Critical };
    virtual ~MessageBox() = default;
    virtual void show(const QString& text, const QString& title = {}, Icon icon = Icon::None,
                      bool systemModal = false) = 0;
};
