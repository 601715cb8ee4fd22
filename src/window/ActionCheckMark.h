#pragma once

#include "ui/CheckMark.h"

#include <QAction>
#include <QPointer>

namespace quellmoor::window {

// The check mark of a menu item, as the logic sees it. Once the window and its menus are gone
// the mark reads as cleared and setting it does nothing.
class ActionCheckMark : public ui::CheckMark {
public:
    explicit ActionCheckMark(QAction* action) : action_(action) {}
    bool isChecked() const override { return action_ && action_->isChecked(); }
    void setChecked(bool checked) override {
        if (action_)
            action_->setChecked(checked);
    }

private:
    QPointer<QAction> action_;
};

} // namespace quellmoor::window
