#pragma once

#include "base/DateTime.h"

namespace quellmoor::sync {

inline constexpr int SecondsPerDay = 86400;

// The time of day in seconds since midnight, with its fraction.
double timeOfDaySeconds(const base::DateTime& local);

// The second of the day at timeOfDay (rounded, halves to even) plus n, brought back below
// 86400 by one subtraction.
int secondsFromTimeOfDay(double timeOfDay, int n);

} // namespace quellmoor::sync
