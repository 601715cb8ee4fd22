#pragma once

#include "platform/LocaleInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quellmoor::platform {

// Day and month names, the long time format and the decimal separators from the C
// library's locale data (nl_langinfo), in the locale the environment names. Texts are decoded
// from the locale's own character set, so an ISO-8859-1 locale reads as well as a UTF-8 one,
// and shown visibly (VisibleText): a control character in the locale's data is \xHH.
class GlibcLocale : public LocaleInfo {
public:
    // The locale LC_ALL, LC_TIME, LC_MONETARY, ... and LANG name, chosen as
    // setlocale(LC_ALL, "") chooses it; the C locale when that one is not installed.
    GlibcLocale();
    // A locale by name, e.g. "de_DE.UTF-8" (LOCPATH is honoured); when it is not installed
    // every query fails: names are empty and there are no decimal separators.
    explicit GlibcLocale(const std::string& localeName);
    ~GlibcLocale() override;
    GlibcLocale(const GlibcLocale&) = delete;
    GlibcLocale& operator=(const GlibcLocale&) = delete;

    bool isValid() const;

    std::string dayName(int dayOfWeek) const override;
    std::string monthName(int month) const override;
    // The one text between the hour, the minutes and the seconds of the long time format; ":"
    // when the format gives none, as where each field has its own word after it (ja_JP).
    std::string timeSeparator() const override;
    std::string longTimeText(int hour, int minute, int second) const override;
    // The locale's CODESET; "ANSI_X3.4-1968" (ASCII) for the C locale.
    std::string characterSet() const override;
    // LC_MONETARY's and LC_NUMERIC's, each as its own category names it.
    std::optional<DecimalSeparators> decimalSeparators() const override;

    // The locale's long time format as strftime takes it.
    std::string longTimeFormat() const;

    // The time format T_FMT made fit for a time of day with no zone: %r, %T, %R and %X are
    // spelled out (%r by amPmFormat), zone conversions are dropped together with the blank
    // beside them, and a format without seconds gets them after the minutes.
    static std::string timeOfDayFormat(std::string_view timeFormat, std::string_view amPmFormat);
    // The literal text between the hour and the minute conversions of a format.
    static std::string separatorOf(std::string_view format);
    // The literal text that stands both between the hour and the minutes and between the
    // minutes and the seconds of a format; empty when the two differ (%H時%M分%S秒).
    static std::string fieldSeparatorOf(std::string_view format);

    // Text in the named character set as UTF-8. Where the set is UTF-8 each byte that starts
    // no character becomes U+FFFD; a text the converter cannot read whole, or one in a set it
    // does not know, is read byte by byte as ISO-8859-1, so that no byte is lost.
    static std::string utf8Of(std::string_view localeText, const std::string& characterSet);

private:
    std::string item(int nlItem) const;
    std::string shown(std::string_view localeText) const;

    // The long time format and its separator, worked out from the locale's raw formats once
    // and kept until those change: a time stamp needs them every time.
    struct TimeFormats {
        std::string rawTimeFormat;
        std::string rawAmPmFormat;
        std::string longTimeFormat;
        std::string separator;
    };
    const TimeFormats& timeFormats() const;

    struct Handle;
    std::unique_ptr<Handle> handle_;
    mutable std::optional<TimeFormats> timeFormats_;
};

} // namespace quellmoor::platform
