#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quellmoor::window {

// Tells a screen reader something that has just happened in a window, without moving the
// focus or changing what the window shows. Qt 6.4 has no announcement for screen readers, and
// Orca reads no change of a label that lacks the focus; a notification that appears it reads
// at once. The notice is such a notification, belonging to the window and never drawn.
class ScreenReaderNotice : public QObject {
    Q_OBJECT
public:
    explicit ScreenReaderNotice(QWidget* window);

    void tell(const QString& text);
    QString text() const { return text_; }
    QWidget* window() const { return window_; }

private:
    QWidget* window_;
    QString text_;
};

} // namespace quellmoor::window
