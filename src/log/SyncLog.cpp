#include "SyncLog.h"

#include "LogTexts.h"
#include "LongTimestamp.h"
#include "WholeAppend.h"

#include "base/QtTextBridge.h"

namespace quellmoor::log {

namespace {
constexpr QLatin1StringView StampMark{"::"};
constexpr QLatin1StringView LineEnd{"\r\n"};
constexpr int SeparatorLength = 64;
} // namespace

SyncLog::SyncLog(const platform::Clock& clock, const platform::LocaleInfo& locale,
                 platform::LogFileSystem& files, const platform::TextEncoding& encoding)
    : clock_(clock), locale_(locale), files_(files), encoding_(encoding) {}

QByteArray SyncLog::entryBytes(const base::DateTime& local, const QString& message) const {
    const QString text = StampMark + base::fromUtf8(longTimestamp(local, locale_)) + StampMark +
                         LineEnd + message + LineEnd + QString(SeparatorLength, u'-') + LineEnd;
    return QByteArray::fromStdString(encoding_.encode(base::toUtf8(text), locale_.characterSet()));
}

void SyncLog::placeIn(const QString& folder) {
    noFolder_ = folder.isEmpty();
    LogPath = noFolder_ ? QString() : folder + FileName;
}

platform::MaybeError SyncLog::AppendLogEntry(const QString& message) const {
    if (!LogEnabled)
        return std::nullopt;
    if (LogPath.isEmpty())
        return std::string(noFolder_ ? LogTexts::NoFolder : LogTexts::NoLocation);
    return appendBytes(entryBytes(clock_.localNow(), message));
}

platform::MaybeError SyncLog::appendBytes(const QByteArray& bytes) const {
    return WholeAppend(files_, LogTexts::CannotWrite).append(LogPath, bytes);
}

} // namespace quellmoor::log
