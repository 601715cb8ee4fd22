#pragma once

#include "ui/MessageBox.h"

#include <string>
#include <vector>

namespace quellmoor::fakes {

// Keeps every note shown, in order, and answers no question: nobody is there to ask.
class RecordingMessageBox : public ui::MessageBox {
public:
    struct Shown {
        std::string text, title;
        Icon icon;
        bool systemModal;
    };
    void show(const std::string& text, const std::string& title, Icon icon,
              bool systemModal) override {
        shown.push_back({text, title, icon, systemModal});
    }
    std::vector<Shown> shown;
};

} // namespace quellmoor::fakes
