#pragma once

#include "platform/LogFileSystem.h"
#include "platform/MaybeError.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

// Appends one piece to a file that only ever grows (the log, the history): the folder is made
// when missing, only a regular file is written, never through a symbolic link, and the piece
// goes in whole or not at all, under the file's lock, so that another process's pieces are
// never split or cut.
class WholeAppend {
public:
    // cannotWrite is the error's frame: %1 the file's path, %2 the reason.
    WholeAppend(LogFileSystem& files, QLatin1StringView cannotWrite);

    MaybeError append(const QString& path, const QByteArray& bytes) const;

private:
    LogFileSystem::Opened openFile(const QString& path) const;
    MaybeError appendLocked(LogFileSystem::Handle file, const QByteArray& bytes) const;
    MaybeError writeWhole(LogFileSystem::Handle file, const QByteArray& bytes,
                          qint64 pieceStart) const;

    LogFileSystem& files_;
    QLatin1StringView cannotWrite_;
};
