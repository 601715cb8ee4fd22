#pragma once

#include "platform/LocaleInfo.h"

#include <QDateTime>

namespace quellmoor::log {

// "dddd mmmm Dd hh:mm:ss AM/PM" with the locale's names and time separator, e.g.
// "Thursday March 07 10:15:30 AM". The year never appears.
QString longTimestamp(const QDateTime& local, const platform::LocaleInfo& locale);

} // namespace quellmoor::log
