/*
 * Reads a time of day as seconds and moves it by whole seconds, wrapping past midnight.
 */
#include "SecondsFromNow.h"

#include <cmath>

namespace quellmoor::sync {

double timeOfDaySeconds(const base::DateTime& local) {
    return double(local.timeOfDay().to_duration().count()) / 1000.0;
}

int secondsFromTimeOfDay(double timeOfDay, int n) {
    const int rounded = static_cast<int>(std::nearbyint(timeOfDay));
    int result = rounded + n;
    // Needed even for n = 0: 86399.6 rounds to 86400, which becomes 0.
    if (result > SecondsPerDay - 1)
        result -= SecondsPerDay;
    return result;
}

} // namespace quellmoor::sync
