#include "WidgetMessageBox.h"

#include "base/QtTextBridge.h"

#include <QPushButton>

namespace quellmoor::window {

void WidgetMessageBox::show(const std::string& text, const std::string& title, Icon icon,
                            bool systemModal) {
    makeBox(base::fromUtf8(text), base::fromUtf8(title), icon, systemModal)->exec();
}

std::optional<bool> WidgetMessageBox::ask(const std::string& text, const std::string& accept,
                                          const std::string& reject, Icon icon) {
    const std::unique_ptr<QMessageBox> box = makeBox(base::fromUtf8(text), {}, icon, false);
    box->setStandardButtons(QMessageBox::NoButton);
    QPushButton* yes = box->addButton(base::fromUtf8(accept), QMessageBox::AcceptRole);
    QPushButton* no = box->addButton(base::fromUtf8(reject), QMessageBox::RejectRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    box->exec();
    return box->clickedButton() == yes;
}

QMessageBox::Icon WidgetMessageBox::standardIcon(Icon icon) {
    switch (icon) {
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

std::unique_ptr<QMessageBox> WidgetMessageBox::makeBox(const QString& text, const QString& title,
                                                       Icon icon, bool systemModal) const {
    auto box = std::make_unique<QMessageBox>(parent_.data());
    box->setWindowTitle(title.isEmpty() ? applicationTitle_ : title);
    // Error descriptions can carry text from the network or the system; markup in them is
    // shown as it is, never rendered.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(standardIcon(icon));
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    // X11 has no system-wide modality; staying above every other window is as close as it
    // gets to a box that cannot be overlooked.
    if (systemModal)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box;
}

} // namespace quellmoor::window
