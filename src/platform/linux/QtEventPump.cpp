#include "QtEventPump.h"

#include <QCoreApplication>
#include <QTimer>

void QtEventPump::processEvents(int maxWaitMs) {
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timer's event is what ends an idle wait; a precise timer never fires early, so the
    // caller's deadline test after the pass sees the deadline reached.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
