#pragma once

#include "HistoryChart.h"

#include <QList>
#include <QString>

namespace quellmoor::window {

// The chart in words, for those who cannot see it: how many syncs over which span, the
// highest and lowest offsets with their times, and how many failed. One pass over the marks,
// so that it costs little beside drawing them.
QString describeChart(const QList<ChartMark>& marks);

} // namespace quellmoor::window
