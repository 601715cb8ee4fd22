/*
 * Fetches a locale string as local 8-bit bytes and decodes it.
 */
#include "LocaleText.h"

#include <QByteArray>

QString QuellmoorModule::LocaleText(int locale, int type, const LocaleInfo& info) {
    const int needed = info.getLocaleInfo(locale, type, nullptr, 0);
    if (needed <= 0)
        return {};
    QByteArray buffer(needed, ' ');
    const int written = info.getLocaleInfo(locale, type, buffer.data(), needed);
    if (written <= 0)
        return {};
    // The count includes the terminating null, so 3 written bytes decode as two.
    return QString::fromLocal8Bit(buffer.left(std::min(written, needed) - 1));
}
