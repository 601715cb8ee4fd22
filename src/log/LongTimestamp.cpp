/*
 * Spells a date and time as one line of text, taking the day and month names and the time
 * separator from the locale and the hour from the 12-hour clock.
 */
#include "LongTimestamp.h"

namespace quellmoor::log {

namespace {
constexpr std::size_t StampCapacity = 64;

// The remainders keep it at two characters: 7 gives 07.
void appendTwoDigits(std::string& text, int value) {
    text += char('0' + value / 10 % 10);
    text += char('0' + value % 10);
}
} // namespace

// Built in one buffer: every sync writes two of these.
std::string longTimestamp(const base::DateTime& local, const platform::LocaleInfo& locale) {
    const int hour = local.hour();
    // Hours 0 and 12 both show as 12; 15 shows as 03.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const std::string separator = locale.timeSeparator();
    std::string text;
    text.reserve(StampCapacity);
    text += locale.dayName(local.dayOfWeek());
    text += ' ';
    text += locale.monthName(local.month());
    text += ' ';
    appendTwoDigits(text, local.day());
    text += ' ';
    appendTwoDigits(text, hour12);
    text += separator;
    appendTwoDigits(text, local.minute());
    text += separator;
    appendTwoDigits(text, local.second());
    text += hour < 12 ? " AM" : " PM";
    return text;
}

} // namespace quellmoor::log
