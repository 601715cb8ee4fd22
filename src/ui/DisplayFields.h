#pragma once

#include <QString>

namespace quellmoor::ui {

// The window's output surface: five label texts and the Sync button's caption.
class DisplayFields {
public:
    enum class Field { TimeZone, Time, Status, Difference, LastUpdated };

    virtual ~DisplayFields() = default;
    virtual void setText(Field field, const QString& text) = 0;
    virtual QString text(Field field) const = 0;
    virtual void setSyncCaption(const QString& caption) = 0;
    virtual QString syncCaption() const = 0;
};

// Display fields with no window behind them: the command-line sync and the tests use it.
class MemoryDisplayFields : public DisplayFields {
public:
    void setText(Field field, const QString& text) override { texts[index(field)] = text; }
    QString text(Field field) const override { return texts[index(field)]; }
    void setSyncCaption(const QString& caption) override { caption_ = caption; }
    QString syncCaption() const override { return caption_; }

private:
    static int index(Field field) { return static_cast<int>(field); }
    QString texts[5];
    QString caption_;
};

} // namespace quellmoor::ui
