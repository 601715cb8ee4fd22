#pragma once

#include "platform/LogFileSystem.h"
#include "platform/MaybeError.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace quellmoor::log {

// Why a file of this kind is neither written nor read: it is not a regular file.
QString notRegular(platform::LogFileSystem::Kind kind);

// Appends one piece to a file that only ever grows (the log, the history): the folder is made
// when missing, only a regular file is written, never through a symbolic link, and the piece
// goes in whole or not at all, under the file's lock, so that another process's pieces are
// never split or cut.
class WholeAppend {
public:
    // cannotWrite is the error's frame: %1 the file's path, %2 the reason.
    WholeAppend(platform::LogFileSystem& files, QLatin1StringView cannotWrite);

    platform::MaybeError append(const QString& path, const QByteArray& bytes) const;

private:
    platform::LogFileSystem::Opened openFile(const QString& path) const;
    platform::MaybeError appendLocked(platform::LogFileSystem::Handle file,
                                      const QByteArray& bytes) const;
    platform::MaybeError writeWhole(platform::LogFileSystem::Handle file, const QByteArray& bytes,
                                    qint64 pieceStart) const;

    platform::LogFileSystem& files_;
    QLatin1StringView cannotWrite_;
};

} // namespace quellmoor::log
