#pragma once

#include "ui/MessageBox.h"

namespace quellmoor::app {

// Without a window, what would be a message box is written to standard error.
class ConsoleMessageBox : public ui::MessageBox {
public:
    void show(const std::string& text, const std::string& title, Icon icon,
              bool systemModal) override;
};

} // namespace quellmoor::app
