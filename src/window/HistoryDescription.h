#pragma once

#include "log/SyncRecord.h"

#include <QList>
#include <QString>

namespace quellmoor::window {

// The chart in words, for those who cannot see it: how many syncs over which span, the
// highest and lowest offsets with their times, and how many failed.
QString describeChart(const QList<log::SyncRecord>& records);

} // namespace quellmoor::window
