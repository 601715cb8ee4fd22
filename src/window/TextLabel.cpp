/*
 * Makes a plain-text label read out as its own text. The constructor installs a factory with
 * QAccessible, which Qt calls later, when a label's accessible interface is first asked for.
 */
#include "TextLabel.h"

#include <QAccessibleWidget>

namespace quellmoor::window {

namespace {

class AccessibleTextLabel : public QAccessibleWidget {
public:
    explicit AccessibleTextLabel(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString given = widget()->accessibleName();
        return given.isEmpty() ? static_cast<const QLabel*>(widget())->text() : given;
    }
};

QAccessibleInterface* accessibleTextLabel(const QString& className, QObject* object) {
    // Qt also offers the names of an object's base classes, so a subclass of TextLabel matches
    // too; null leaves the object to other factories.
    if (className == QLatin1StringView(TextLabel::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new AccessibleTextLabel(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
    // The static's initialiser runs once per process, however many labels are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleTextLabel);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The texts come from the network and the system; they are shown, never interpreted.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

} // namespace quellmoor::window
