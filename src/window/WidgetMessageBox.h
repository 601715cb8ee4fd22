#pragma once

#include "ui/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <memory>

namespace quellmoor::window {

// Message boxes as Qt dialogs: OK only, and the application's title when none is given.
class WidgetMessageBox : public ui::MessageBox {
public:
    // parent, if any, is the window the box is centred over.
    explicit WidgetMessageBox(const QString& applicationTitle, QWidget* parent = nullptr)
        : applicationTitle_(applicationTitle), parent_(parent) {}

    // Returns once the user has dismissed the box.
    void show(const std::string& text, const std::string& title = {}, Icon icon = Icon::None,
              bool systemModal = false) override;
    // The reject button is the default and Escape's: nothing changes unless the user says so.
    std::optional<bool> ask(const std::string& text, const std::string& accept,
                            const std::string& reject, Icon icon = Icon::None) override;

    // The box show() runs, ready to be shown.
    std::unique_ptr<QMessageBox> makeBox(const QString& text, const QString& title, Icon icon,
                                         bool systemModal) const;

private:
    static QMessageBox::Icon standardIcon(Icon icon);
    QString applicationTitle_;
    QPointer<QWidget> parent_;
};

} // namespace quellmoor::window
