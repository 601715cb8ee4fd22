#include "SyncLog.h"

#include "LongTimestamp.h"

#include <QFile>
#include <QStringEncoder>

namespace {
constexpr QLatin1StringView StampMark{"::"};
constexpr QLatin1StringView LineEnd{"\r\n"};
constexpr int SeparatorLength = 64;
} // namespace

SyncLog::SyncLog(const Clock& clock, const LocaleInfo& locale) : clock_(clock), locale_(locale) {}

QByteArray SyncLog::entryBytes(const QDateTime& local, const QString& message) const {
    const QString text = StampMark + longTimestamp(local, locale_) + StampMark + LineEnd + message +
                         LineEnd + QString(SeparatorLength, u'-') + LineEnd;
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

MaybeError SyncLog::AppendLogEntry(const QString& message) const {
    if (!LogEnabled)
        return std::nullopt;
    QFile file(LogPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return file.errorString();
    const QByteArray bytes = entryBytes(clock_.localNow(), message);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}
