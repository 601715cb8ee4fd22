#include "SyncLog.h"

#include "LogTexts.h"
#include "LongTimestamp.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace {
constexpr QLatin1StringView StampMark{"::"};
constexpr QLatin1StringView LineEnd{"\r\n"};
constexpr int SeparatorLength = 64;
constexpr char Unmappable = '?';

QString kindName(LogFileSystem::Kind kind) {
    using Kind = LogFileSystem::Kind;
    switch (kind) {
    case Kind::SymbolicLink:
        return LogTexts::SymbolicLink;
    case Kind::Folder:
        return LogTexts::Folder;
    case Kind::NamedPipe:
        return LogTexts::NamedPipe;
    case Kind::Device:
        return LogTexts::Device;
    case Kind::Socket:
        return LogTexts::Socket;
    case Kind::Missing:
    case Kind::Regular:
    case Kind::Other:
        break;
    }
    return {};
}

QString notRegular(LogFileSystem::Kind kind) {
    const QString name = kindName(kind);
    if (name.isEmpty())
        return LogTexts::NotRegularAtAll;
    return QString(LogTexts::NotRegularFile).arg(name);
}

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

SyncLog::SyncLog(const Clock& clock, const LocaleInfo& locale, LogFileSystem& files)
    : clock_(clock), locale_(locale), files_(files) {}

QByteArray SyncLog::entryBytes(const QDateTime& local, const QString& message) const {
    const QString text = StampMark + longTimestamp(local, locale_) + StampMark + LineEnd + message +
                         LineEnd + QString(SeparatorLength, u'-') + LineEnd;
    return encodedIn(locale_.characterSet(), text);
}

MaybeError SyncLog::AppendLogEntry(const QString& message) const {
    if (!LogEnabled)
        return std::nullopt;
    if (LogPath.isEmpty())
        return QString(LogTexts::NoLocation);
    return appendBytes(entryBytes(clock_.localNow(), message));
}

QString SyncLog::failure(const QString& reason) const {
    return QString(LogTexts::CannotWrite).arg(LogPath, reason);
}

LogFileSystem::Opened SyncLog::openLogFile() const {
    LogFileSystem::Opened opened = files_.openForAppend(LogPath);
    if (opened.error && opened.kind == LogFileSystem::Kind::Missing) {
        // The folder may be missing too (the state folder on a first run, or one removed
        // since): it is made, as the file is, and its own failure is the one to tell.
        const QString folder = QFileInfo(LogPath).path();
        if (MaybeError error = files_.makeFolders(folder))
            return {LogFileSystem::NoHandle, opened.kind,
                    QString(LogTexts::FolderNotCreated).arg(folder, *error)};
        opened = files_.openForAppend(LogPath);
    }
    return opened;
}

MaybeError SyncLog::appendBytes(const QByteArray& bytes) const {
    const LogFileSystem::Opened opened = openLogFile();
    if (opened.error) {
        const bool somethingElseThere = opened.kind != LogFileSystem::Kind::Missing &&
                                        opened.kind != LogFileSystem::Kind::Regular;
        return failure(somethingElseThere ? notRegular(opened.kind) : *opened.error);
    }
    if (opened.kind != LogFileSystem::Kind::Regular) {
        files_.close(opened.handle);
        return failure(notRegular(opened.kind));
    }
    MaybeError error = appendLocked(opened.handle, bytes);
    // The close lets the lock go, so it comes after the entry is whole or cut away.
    const MaybeError closeError = files_.close(opened.handle);
    if (!error && closeError)
        error = failure(*closeError);
    return error;
}

// Other processes (a second copy, a command-line sync) append to the same log. Under the
// lock none of them writes between this entry's pieces, and the file's length measured
// before the first piece is where this entry begins, whatever came before it.
MaybeError SyncLog::appendLocked(LogFileSystem::Handle file, const QByteArray& bytes) const {
    if (MaybeError locked = files_.lockExclusive(file))
        return failure(*locked);
    const LogFileSystem::Length before = files_.length(file);
    if (before.error)
        return failure(*before.error);
    return writeWhole(file, bytes, before.bytes);
}

MaybeError SyncLog::writeWhole(LogFileSystem::Handle file, const QByteArray& bytes,
                               qint64 entryStart) const {
    qint64 written = 0;
    while (written < bytes.size()) {
        const LogFileSystem::Written step = files_.write(file, bytes, written);
        if (!step.error && step.bytes > 0) {
            written += step.bytes;
            continue;
        }
        const QString reason = step.error.value_or(QString(LogTexts::NothingWritten));
        if (written == 0)
            return failure(reason);
        // Part of the entry is in: cut the file back to where the entry began, so that the
        // next entry does not start inside a fragment.
        if (MaybeError cut = files_.truncate(file, entryStart))
            return failure(QString(LogTexts::NotRemoved).arg(reason, *cut));
        return failure(reason);
    }
    return std::nullopt;
}
