#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real systemd-timedated, for tests, on a private bus of its own that calls itself the
// system bus, with a python3-dbusmock stand-in for systemd's manager that tells it whether
// its NTP units run. The bus, the stand-in and timedated are all started through
// `setpriv --bounding-set=-sys_time`, so timedated can never set this machine's clock: it
// refuses with "Operation not permitted" where it would. daemonMayChangeTheClock() checks.
//
//     RealTimeService service({/*automaticSync=*/true});
//     if (!service.isRunning()) QSKIP(qPrintable(service.errorString()));
//     ... SetTime on service.connection() or DBUS_SYSTEM_BUS_ADDRESS=service.busAddress() ...
class RealTimeService {
public:
    static constexpr char DaemonPath[] = "/lib/systemd/systemd-timedated";

    struct Parameters {
        // The NTP units that timedated lists report "active": it then refuses SetTime with
        // org.freedesktop.timedate1.AutomaticTimeSyncEnabled.
        bool automaticSync = true;
    };

    explicit RealTimeService(const Parameters& parameters);
    ~RealTimeService();
    RealTimeService(const RealTimeService&) = delete;
    RealTimeService& operator=(const RealTimeService&) = delete;

    // Everything is up and timedated owns org.freedesktop.timedate1.
    bool isRunning() const { return errorString_.isEmpty(); }
    QString errorString() const { return errorString_; }
    // Whether a missing program or list made the rig impossible, as opposed to a failure.
    bool unavailable() const { return unavailable_; }

    QString busAddress() const { return address_; }
    QDBusConnection connection() const;

    // The NTP units timedated reads from its ntp-units.d lists.
    static QStringList ntpUnits();
    // The running timedated holds CAP_SYS_TIME (or its capabilities cannot be read).
    bool daemonMayChangeTheClock() const;

private:
    bool start(QProcess& process, const QString& program, const QStringList& arguments,
               const QString& logName);
    bool startBus();
    bool waitForName(const QString& name, const QProcess& owner);

    QTemporaryDir folder_;
    QProcess bus_;
    QProcess manager_;
    QProcess daemon_;
    QString address_;
    QString connectionName_;
    QString errorString_;
    bool unavailable_ = false;
};
