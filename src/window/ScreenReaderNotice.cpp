#include "ScreenReaderNotice.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace quellmoor::window {

namespace {

// A notification node whose parent is the window. The window does not list it among its
// children: it is no control, and a reader walking the window never meets it.
class AccessibleNotice : public QAccessibleObject {
public:
    explicit AccessibleNotice(ScreenReaderNotice* notice) : QAccessibleObject(notice) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(notice()->window());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? notice()->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    ScreenReaderNotice* notice() const { return static_cast<ScreenReaderNotice*>(object()); }
};

} // namespace

ScreenReaderNotice::ScreenReaderNotice(QWidget* window) : QObject(window), window_(window) {}

void ScreenReaderNotice::tell(const QString& text) {
    text_ = text;
    if (!QAccessible::isActive())
        return;
    // Registered once, and dropped by Qt when this object goes.
    if (!QAccessible::queryAccessibleInterface(this))
        QAccessible::registerAccessibleInterface(new AccessibleNotice(this));
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace quellmoor::window
