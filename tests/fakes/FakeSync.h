#pragma once

#include "Fakes.h"

#include "log/SyncLog.h"
#include "sync/ClockSync.h"

// A ClockSync with every service it talks to faked, for tests of the sync and of what
// stands on it.
struct FakeSync {
    explicit FakeSync(const QDateTime& localStart)
        : clock(localStart), pump(clock), setter(clock), log(clock, locale, logFiles),
          sync({connection, clock, setter, pump, replyTimer, random, timeZone, locale, messages,
                display, log}) {
        // The fake clock's days lie before this build; replies from them are still true here.
        sync.setEarliestReplyDate(EarliestReplyDate);
    }

    static inline const QDate EarliestReplyDate{2020, 1, 1};

    FakeClock clock;
    FakeConnection connection;
    FakeEventPump pump;
    FakeClockSetter setter;
    FakeTimer replyTimer;
    FakeRandom random;
    FakeTimeZone timeZone;
    FakeLocale locale;
    FakeMessageBox messages;
    MemoryDisplayFields display;
    FakeLogFiles logFiles;
    SyncLog log;
    ClockSync sync;
};
