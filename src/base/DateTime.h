#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quellmoor::base {

// A moment on the UTC time line, to the millisecond.
using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

// A moment together with the UTC offset in force where it is read, and the civil date and time
// it then shows. The offset is a plain number: the standard library here knows no zones, so
// whoever knows the zone (the platform) supplies it, and arithmetic keeps it as it is, as a
// reading with a fixed offset does.
class DateTime {
public:
    using Milliseconds = std::chrono::milliseconds;
    using Seconds = std::chrono::seconds;

    // The epoch, in UTC.
    constexpr DateTime() = default;
    constexpr explicit DateTime(UtcTime moment, Seconds utcOffset = Seconds{0})
        : moment_(moment), utcOffset_(utcOffset) {}

    static constexpr DateTime fromMsSinceEpoch(std::int64_t ms, Seconds utcOffset = Seconds{0}) {
        return DateTime(UtcTime(Milliseconds(ms)), utcOffset);
    }
    // The moment at which a clock running `utcOffset` ahead of UTC shows this date and time;
    // nothing for a day that does not exist or a time of day outside [00:00, 24:00).
    static constexpr std::optional<DateTime> fromCivil(std::chrono::year_month_day date,
                                                       Milliseconds timeOfDay,
                                                       Seconds utcOffset = Seconds{0}) {
        if (!date.ok() || timeOfDay < Milliseconds{0} || timeOfDay >= std::chrono::days{1})
            return std::nullopt;
        const UtcTime shown = std::chrono::sys_days(date) + timeOfDay;
        return DateTime(shown - utcOffset, utcOffset);
    }

    constexpr UtcTime utc() const { return moment_; }
    constexpr std::int64_t msSinceEpoch() const { return moment_.time_since_epoch().count(); }
    constexpr Seconds utcOffset() const { return utcOffset_; }
    constexpr int utcOffsetSeconds() const { return int(utcOffset_.count()); }

    // The same moment read at another offset.
    constexpr DateTime withOffset(Seconds utcOffset) const { return DateTime(moment_, utcOffset); }
    // A moment later (or earlier) at the same offset.
    constexpr DateTime plus(Milliseconds span) const {
        return DateTime(moment_ + span, utcOffset_);
    }

    // The civil reading: the date and the time of day the clock shows at that offset.
    constexpr std::chrono::local_time<Milliseconds> localTime() const {
        return std::chrono::local_time<Milliseconds>(moment_.time_since_epoch() + utcOffset_);
    }
    constexpr std::chrono::year_month_day date() const {
        return std::chrono::year_month_day(shownDays());
    }
    constexpr std::chrono::hh_mm_ss<Milliseconds> timeOfDay() const {
        return std::chrono::hh_mm_ss<Milliseconds>(shown() - shownDays());
    }

    constexpr int year() const { return int(date().year()); }
    constexpr int month() const { return int(unsigned(date().month())); }
    constexpr int day() const { return int(unsigned(date().day())); }
    // 1 (Monday) to 7 (Sunday).
    constexpr int dayOfWeek() const {
        return int(std::chrono::weekday(shownDays()).iso_encoding());
    }
    constexpr int hour() const { return int(timeOfDay().hours().count()); }
    constexpr int minute() const { return int(timeOfDay().minutes().count()); }
    constexpr int second() const { return int(timeOfDay().seconds().count()); }
    constexpr int millisecond() const { return int(timeOfDay().subseconds().count()); }

    // The same moment at the same offset.
    friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

private:
    // The civil reading on the calendar's own time line, where the calendar types work.
    constexpr UtcTime shown() const { return moment_ + utcOffset_; }
    // Rounded down, so that a moment before 1970 still falls on its own day.
    constexpr std::chrono::sys_days shownDays() const {
        return std::chrono::floor<std::chrono::days>(shown());
    }

    UtcTime moment_{};
    Seconds utcOffset_{0};
};

} // namespace quellmoor::base
