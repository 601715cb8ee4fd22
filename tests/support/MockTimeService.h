#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A stand-in for systemd-timedated on a private D-Bus of its own, for tests. The bus calls
// itself a system bus; point a process at it with DBUS_SYSTEM_BUS_ADDRESS=busAddress(). The
// real system bus is never touched.
//
//     MockTimeService::Parameters parameters;
//     parameters.ntp = true;
//     MockTimeService service(parameters);
//     QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
//     env.insert("DBUS_SYSTEM_BUS_ADDRESS", service.busAddress());
//     ... run the code under test ...
//     QCOMPARE(service.setTimeCalls().size(), 1);
//
// Everything (bus, mock, temporary folder) goes away with the object.
class MockTimeService {
public:
    struct Parameters {
        // The NTP property; while it is true SetTime is refused with
        // org.freedesktop.timedate1.AutomaticTimeSyncEnabled, "Automatic time
        // synchronization is enabled", as timedated does.
        bool ntp = false;
        // When set, every SetTime is refused with this error name and message instead.
        QString errorName;
        QString errorMessage;
        // SetTime answers only this long after it was called, as when polkit asks first.
        int setTimeDelayMs = 0;
        enum class Presence {
            Running,     // started up front and on the bus before the constructor returns
            Activatable, // only listed: the bus starts it on the first call to it, as a
                         // stock system bus starts timedated
            Absent,      // a bus without the service
            Broken,      // listed as activatable, but it fails to start
        };
        Presence presence = Presence::Running;
    };

    struct SetTimeCall {
        qint64 usecUtc = 0;
        bool relative = false;
        bool interactive = false;
    };

    // Starts the bus and, when Running, the mock, and waits until the mock owns
    // org.freedesktop.timedate1. Check isRunning() afterwards.
    explicit MockTimeService(const Parameters& parameters);
    MockTimeService() : MockTimeService(Parameters{}) {}
    ~MockTimeService();
    MockTimeService(const MockTimeService&) = delete;
    MockTimeService& operator=(const MockTimeService&) = delete;

    // The bus (and a Running mock) started.
    bool isRunning() const { return errorString_.isEmpty(); }
    // Why starting failed; empty when it did not.
    QString errorString() const { return errorString_; }

    // The D-Bus address of the private bus, e.g. "unix:path=/tmp/.../bus".
    QString busAddress() const { return address_; }
    // A connection of our own to the private bus, e.g. to hand to the code under test.
    QDBusConnection connection() const;

    // Every SetTime call the mock has received, oldest first; refused ones included.
    QList<SetTimeCall> setTimeCalls() const;
    void clearSetTimeCalls();
    // Whether the mock owns its name now (an activatable one only after its first call).
    bool isServiceRegistered() const;
    // How many SetTime calls the mock has received, read without asking it: it answers nobody
    // while it holds a call (setTimeDelayMs).
    int setTimeCallsReceived() const;
    // Ends the bus alone, as when the system's D-Bus stops under its clients, or the mock alone,
    // as when the time service ends in the middle of a call.
    void stopBus() { stop(bus_); }
    void stopService() { stop(mock_); }

private:
    bool startBus();
    bool startMock();
    void writeServiceFile() const;
    bool waitForService();
    QStringList mockArguments() const;
    QString callLogPath() const;
    static void stop(QProcess& process);

    Parameters parameters_;
    QTemporaryDir folder_;
    QProcess bus_;
    QProcess mock_;
    QString address_;
    QString connectionName_;
    QString errorString_;
};
