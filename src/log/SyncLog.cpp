#include "SyncLog.h"

#include "LogTexts.h"
#include "LongTimestamp.h"
#include "WholeAppend.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"

#include <QStringEncoder>

namespace quellmoor::log {

namespace {
constexpr QLatin1StringView StampMark{"::"};
constexpr QLatin1StringView LineEnd{"\r\n"};
constexpr int SeparatorLength = 64;
constexpr char Unmappable = '?';

QByteArray asciiOnly(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : Unmappable);
    return bytes;
}
} // namespace

QByteArray encodedIn(const QByteArray& characterSet, const QString& text) {
    QStringEncoder encoder(characterSet.constData());
    if (!encoder.isValid())
        return asciiOnly(text);
    const QByteArray whole = encoder.encode(text);
    if (!encoder.hasError())
        return whole;
    // A converter puts its own substitute (often 0x1A) for a character it cannot hold; the
    // log has '?' instead, so such a text goes character by character.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // A fresh encoder each time: resetState() leaves the error mark set.
        QStringEncoder single(characterSet.constData());
        const QByteArray one = single.encode(QStringView(text).mid(i, length));
        bytes += single.hasError() ? QByteArray(1, Unmappable) : one;
        i += length - 1;
    }
    return bytes;
}

SyncLog::SyncLog(const platform::Clock& clock, const platform::LocaleInfo& locale,
                 platform::LogFileSystem& files)
    : clock_(clock), locale_(locale), files_(files) {}

QByteArray SyncLog::entryBytes(const QDateTime& local, const QString& message) const {
    const QString text = StampMark + longTimestamp(local, locale_) + StampMark + LineEnd + message +
                         LineEnd + QString(SeparatorLength, u'-') + LineEnd;
    return encodedIn(QByteArray::fromStdString(locale_.characterSet()), text);
}

void SyncLog::placeIn(const QString& folder) {
    noFolder_ = folder.isEmpty();
    LogPath = noFolder_ ? QString() : folder + FileName;
}

platform::MaybeError SyncLog::AppendLogEntry(const QString& message) const {
    if (!LogEnabled)
        return std::nullopt;
    if (LogPath.isEmpty())
        return base::toUtf8(QString(noFolder_ ? LogTexts::NoFolder : LogTexts::NoLocation));
    return appendBytes(entryBytes(base::toQDateTime(clock_.localNow()), message));
}

platform::MaybeError SyncLog::appendBytes(const QByteArray& bytes) const {
    return WholeAppend(files_, LogTexts::CannotWrite).append(LogPath, bytes);
}

} // namespace quellmoor::log
