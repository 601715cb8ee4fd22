#pragma once

#include "base/DateTime.h"
#include "platform/LocaleInfo.h"

#include <string>

namespace quellmoor::log {

// "dddd mmmm Dd hh:mm:ss AM/PM" with the locale's names and time separator, e.g.
// "Thursday March 07 10:15:30 AM", in UTF-8. The year never appears.
std::string longTimestamp(const base::DateTime& local, const platform::LocaleInfo& locale);

} // namespace quellmoor::log
