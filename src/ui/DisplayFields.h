#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace quellmoor::ui {

// The window's output surface: five label texts and the Sync button's caption, in UTF-8.
class DisplayFields {
public:
    enum class Field { TimeZone, Time, Status, Difference, LastUpdated };

    virtual ~DisplayFields() = default;
    virtual void setText(Field field, const std::string& text) = 0;
    virtual std::string text(Field field) const = 0;
    virtual void setSyncCaption(const std::string& caption) = 0;
    virtual std::string syncCaption() const = 0;
};

// Display fields with no window behind them: the command-line sync and the tests use it.
class MemoryDisplayFields : public DisplayFields {
public:
    void setText(Field field, const std::string& text) override { texts_[index(field)] = text; }
    std::string text(Field field) const override { return texts_[index(field)]; }
    void setSyncCaption(const std::string& caption) override { caption_ = caption; }
    std::string syncCaption() const override { return caption_; }

private:
    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }
    std::array<std::string, 5> texts_;
    std::string caption_;
};

} // namespace quellmoor::ui
