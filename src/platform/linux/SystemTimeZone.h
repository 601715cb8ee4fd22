#pragma once

#include "platform/TimeZoneInfo.h"

#include <QTimeZone>

#include <optional>

namespace quellmoor::platform {

// The standard-time name of the system's zone in the user's language, as Qt's zone data
// (ICU on Debian) gives it: "Central European Standard Time" for Europe/Berlin, "Eastern
// Standard Time" for America/New_York, "UTC" for UTC. Where no long name exists the zone's
// standard-time abbreviation stands in, then its IANA id; an unknown zone gives "".
class SystemTimeZone : public TimeZoneInfo {
public:
    std::string standardNameRecord() const override;

    static QString standardNameOf(const QTimeZone& zone, const QDateTime& when);

private:
    mutable std::optional<QString> cachedKey_;
    mutable QString cachedName_;
};

} // namespace quellmoor::platform
