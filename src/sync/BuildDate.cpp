#include "BuildDate.h"

namespace quellmoor::sync {

QDate BuildInfo::buildDate() {
    static const QDate date = QDate::fromString(QStringLiteral(QUELLMOOR_BUILD_DATE), Qt::ISODate);
    return date;
}

} // namespace quellmoor::sync
