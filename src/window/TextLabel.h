#pragma once

#include <QLabel>

namespace quellmoor::window {

// A label that shows plain text and reads to a screen reader as exactly that text. Qt's own
// label falls back to its frame's title when it is empty, so an empty field would be heard as
// if it held the title; this one is heard as empty. The frame still labels it, as the frame
// labels any control inside it.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent = nullptr);
};

} // namespace quellmoor::window
