#include "WholeAppend.h"

#include "LogTexts.h"

#include "base/QtTextBridge.h"

#include <QFileInfo>

namespace quellmoor::log {

namespace {
QString kindName(platform::LogFileSystem::Kind kind) {
    using Kind = platform::LogFileSystem::Kind;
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

} // namespace

QString notRegular(platform::LogFileSystem::Kind kind) {
    const QString name = kindName(kind);
    if (name.isEmpty())
        return LogTexts::NotRegularAtAll;
    return QString(LogTexts::NotRegularFile).arg(name);
}

WholeAppend::WholeAppend(platform::LogFileSystem& files, QLatin1StringView cannotWrite)
    : files_(files), cannotWrite_(cannotWrite) {}

platform::LogFileSystem::Opened WholeAppend::openFile(const QString& path) const {
    platform::LogFileSystem::Opened opened = files_.openForAppend(base::toUtf8(path));
    if (opened.error && opened.kind == platform::LogFileSystem::Kind::Missing) {
        // The folder may be missing too (the state folder on a first run, or one removed
        // since): it is made, as the file is, and its own failure is the one to tell.
        const QString folder = QFileInfo(path).path();
        if (platform::MaybeError error = files_.makeFolders(base::toUtf8(folder)))
            return {platform::LogFileSystem::NoHandle, opened.kind,
                    base::toUtf8(
                        QString(LogTexts::FolderNotCreated).arg(folder, base::fromUtf8(*error)))};
        opened = files_.openForAppend(base::toUtf8(path));
    }
    return opened;
}

platform::MaybeError WholeAppend::append(const QString& path, const QByteArray& bytes) const {
    const auto failure = [&](const QString& reason) {
        return platform::MaybeError(base::toUtf8(QString(cannotWrite_).arg(path, reason)));
    };
    const platform::LogFileSystem::Opened opened = openFile(path);
    if (opened.error) {
        const bool somethingElseThere = opened.kind != platform::LogFileSystem::Kind::Missing &&
                                        opened.kind != platform::LogFileSystem::Kind::Regular;
        return failure(somethingElseThere ? notRegular(opened.kind)
                                          : base::fromUtf8(*opened.error));
    }
    if (opened.kind != platform::LogFileSystem::Kind::Regular) {
        files_.close(opened.handle);
        return failure(notRegular(opened.kind));
    }
    platform::MaybeError error = appendLocked(opened.handle, bytes);
    // The close lets the lock go, so it comes after the piece is whole or cut away.
    const platform::MaybeError closeError = files_.close(opened.handle);
    if (error)
        return failure(base::fromUtf8(*error));
    if (closeError)
        return failure(base::fromUtf8(*closeError));
    return std::nullopt;
}

// Other processes (a second copy, a command-line sync) append to the same file. Under the
// lock none of them writes between this piece's parts, and the file's length measured before
// the first part is where this piece begins, whatever came before it. Errors here are bare
// reasons; append() frames them.
platform::MaybeError WholeAppend::appendLocked(platform::LogFileSystem::Handle file,
                                               const QByteArray& bytes) const {
    if (platform::MaybeError locked = files_.lockExclusive(file))
        return locked;
    const platform::LogFileSystem::Length before = files_.length(file);
    if (before.error)
        return before.error;
    return writeWhole(file, bytes, before.bytes);
}

platform::MaybeError WholeAppend::writeWhole(platform::LogFileSystem::Handle file,
                                             const QByteArray& bytes, qint64 pieceStart) const {
    qint64 written = 0;
    while (written < bytes.size()) {
        const platform::LogFileSystem::Written step =
            files_.write(file, base::bytesOf(bytes), written);
        if (!step.error && step.bytes > 0) {
            written += step.bytes;
            continue;
        }
        const std::string reason =
            step.error.value_or(base::toUtf8(QString(LogTexts::NothingWritten)));
        if (written == 0)
            return reason;
        // Part of the piece is in: cut the file back to where the piece began, so that the
        // next one does not start inside a fragment.
        if (platform::MaybeError cut = files_.truncate(file, pieceStart))
            return base::toUtf8(
                QString(LogTexts::NotRemoved).arg(base::fromUtf8(reason), base::fromUtf8(*cut)));
        return reason;
    }
    return std::nullopt;
}

} // namespace quellmoor::log
