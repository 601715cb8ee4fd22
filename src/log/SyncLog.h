#pragma once

#include "platform/Clock.h"
#include "platform/LocaleInfo.h"
#include "platform/MaybeError.h"

#include <QString>

// The sync log: three lines an entry, only ever appended to, each line ending in CR LF.
class SyncLog {
public:
    static constexpr QLatin1StringView FileName{"log.dat"};

    SyncLog(const Clock& clock, const LocaleInfo& locale);

    bool LogEnabled = true;
    QString LogPath;

    // Does nothing while logging is off. The file is opened, written and closed in one go.
    MaybeError AppendLogEntry(const QString& message) const;

    // The three lines of one entry, in the system's 8-bit encoding.
    QByteArray entryBytes(const QDateTime& local, const QString& message) const;

private:
    const Clock& clock_;
    const LocaleInfo& locale_;
};
