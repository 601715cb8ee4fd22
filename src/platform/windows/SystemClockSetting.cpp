/*
 * Splits a UTC moment into the date and time fields Windows takes and sets the system clock with
 * them. A moment that does not fit those fields is refused before the clock is touched, with the
 * same kind of text as a refusal by Windows.
 */
#include "SystemClockSetting.h"

#include "SystemErrorText.h"
#include "SystemTimeFields.h"

namespace quellmoor::platform::windows {

namespace {
constexpr int FirstYear = 1601;
constexpr int LastYear = 30827;
constexpr int Sunday = 7;
} // namespace

std::optional<SYSTEMTIME> systemTimeFieldsOf(base::UtcTime utc) {
    const base::DateTime moment(utc);
    // Checked before the casts below: WORD is unsigned and 16 bits wide, so year -1 would
    // otherwise turn into 65535.
    if (moment.year() < FirstYear || moment.year() > LastYear)
        return std::nullopt;
    SYSTEMTIME fields{};
    fields.wYear = WORD(moment.year());
    fields.wMonth = WORD(moment.month());
    // SYSTEMTIME counts Sunday as 0: 7 % 7 gives 0, while 1 to 6 stay as they are.
    fields.wDayOfWeek = WORD(moment.dayOfWeek() % Sunday);
    fields.wDay = WORD(moment.day());
    fields.wHour = WORD(moment.hour());
    fields.wMinute = WORD(moment.minute());
    fields.wSecond = WORD(moment.second());
    fields.wMilliseconds = WORD(moment.millisecond());
    return fields;
}

// The call's answer is looked at: a refusal is told, never taken for a clock that was set.
SystemClockSetting setSystemClockUtc(base::UtcTime utc) {
    const std::optional<SYSTEMTIME> fields = systemTimeFieldsOf(utc);
    if (!fields)
        return {false, systemErrorText(ERROR_INVALID_PARAMETER)};
    if (SetSystemTime(&*fields))
        return {true, {}};
    return {false, systemErrorText(GetLastError())};
}

} // namespace quellmoor::platform::windows
