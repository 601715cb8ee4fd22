#pragma once

#include "ui/CheckMark.h"

namespace quellmoor::fakes {

// A menu item's check mark with no menu: it keeps the mark and counts how often it was set, so
// that a test can tell a mark left alone from one set again to the same value.
class FakeCheckMark : public ui::CheckMark {
public:
    bool isChecked() const override { return checked; }
    void setChecked(bool value) override {
        checked = value;
        ++sets;
    }

    bool checked = false;
    int sets = 0;
};

} // namespace quellmoor::fakes
