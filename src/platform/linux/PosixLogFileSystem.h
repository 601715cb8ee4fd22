#pragma once

#include "platform/LogFileSystem.h"

// The log's file operations on open(2), write(2), fstat(2), ftruncate(2) and close(2).
class PosixLogFileSystem : public LogFileSystem {
public:
    bool isOwnWritableFolder(const QString& folder) const override;
    MaybeError makeFolders(const QString& folder) override;
    Opened openForAppend(const QString& path) override;
    Written write(Handle handle, const QByteArray& bytes, qint64 from) override;
    Length length(Handle handle) override;
    MaybeError truncate(Handle handle, qint64 length) override;
    MaybeError close(Handle handle) override;
};
