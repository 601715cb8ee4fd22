#pragma once

namespace quellmoor::ui {

// The check mark of a menu item, the visible copy of a piece of program state.
class CheckMark {
public:
    virtual ~CheckMark() = default;
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;
};

class MemoryCheckMark : public CheckMark {
public:
    bool isChecked() const override { return checked_; }
    void setChecked(bool checked) override { checked_ = checked; }

private:
    bool checked_ = false;
};

} // namespace quellmoor::ui
