#include "BuildDate.h"

QDate BuildInfo::buildDate() {
    static const QDate date = QDate::fromString(QStringLiteral(QUELLMOOR_BUILD_DATE), Qt::ISODate);
    return date;
}
