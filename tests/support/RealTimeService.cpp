#include "RealTimeService.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

namespace {
constexpr char Python[] = "/usr/bin/python3";
constexpr char ManagerTemplate[] = QUELLMOOR_SYSTEMD_TEMPLATE;
constexpr char BusConfigTemplate[] = QUELLMOOR_TIMEDATED_BUS_CONF;
constexpr int StartTimeoutMs = 15000;
constexpr int StopTimeoutMs = 5000;
constexpr int PollIntervalMs = 20;
constexpr int CapSysTime = 25;

// Qt keeps bus connections by name for the whole process, so each instance counts itself into a
// name of its own. With a shared name a second rig would be handed the first one's connection.
std::atomic<int> instanceCount{0};

// Where timedated looks for its lists of NTP units, most important first.
const QStringList NtpUnitFolders{QStringLiteral("/etc/systemd/ntp-units.d"),
                                 QStringLiteral("/run/systemd/ntp-units.d"),
                                 QStringLiteral("/usr/local/lib/systemd/ntp-units.d"),
                                 QStringLiteral("/usr/lib/systemd/ntp-units.d")};

// A file that cannot be opened reads the same as an empty one, and the callers count on it: a
// missing list adds no unit, a missing template fails startBus(), and an unreadable status makes
// daemonMayChangeTheClock() answer yes.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A capability set line of /proc/PID/status holds CAP_SYS_TIME; unreadable counts as yes.
bool holdsSysTime(const QString& status, const QString& field) {
    for (const QString& line : status.split(u'\n')) {
        if (!line.startsWith(field))
            continue;
        bool ok = false;
        // The mask is hexadecimal and bit 25 decides: 0000000002000000 shifted right by 25 leaves
        // 1, so the capability is held; 000001fffdffffff leaves an even number, so it is not.
        const qulonglong mask = line.mid(field.size()).trimmed().toULongLong(&ok, 16);
        return !ok || (mask >> CapSysTime & 1) != 0;
    }
    return true;
}
} // namespace

RealTimeService::RealTimeService(const Parameters& parameters)
    : connectionName_(QStringLiteral("quellmoor-real-timedated-%1").arg(++instanceCount)) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QStringList units = ntpUnits();
    // Checked before anything is started. unavailable_ parts a machine that lacks the programs or
    // lists, where a test may skip, from a rig that should have come up and did not.
    if (!QFile::exists(QString::fromLatin1(DaemonPath)) || setpriv.isEmpty() ||
        !QFile::exists(QString::fromLatin1(Python))) {
        unavailable_ = true;
        errorString_ = QStringLiteral("needs %1, setpriv and %2").arg(DaemonPath, Python);
        return;
    }
    if (units.isEmpty()) {
        unavailable_ = true;
        errorString_ = QStringLiteral("no ntp-units.d list names an NTP unit for timedated "
                                      "(systemd-timesyncd ships one)");
        return;
    }
    if (!folder_.isValid()) {
        errorString_ = QStringLiteral("cannot create a temporary folder");
        return;
    }
    if (!startBus())
        return;

    QJsonObject json;
    // Each unit timedated could ask about gets the same ActiveState, so the answer does not depend
    // on which of them it picks.
    json.insert(QStringLiteral("Units"), QJsonArray::fromStringList(units));
    json.insert(QStringLiteral("ActiveState"),
                parameters.automaticSync ? QStringLiteral("active") : QStringLiteral("inactive"));
    // The manager must own its name before timedated starts, because timedated asks systemd for
    // the state of its NTP units.
    if (!start(manager_, QString::fromLatin1(Python),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QString::fromUtf8(ManagerTemplate), QStringLiteral("-p"),
                QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))},
               QStringLiteral("manager")) ||
        !waitForName(QStringLiteral("org.freedesktop.systemd1"), manager_))
        return;
    if (!start(daemon_, QString::fromLatin1(DaemonPath), {}, QStringLiteral("timedated")) ||
        !waitForName(QStringLiteral("org.freedesktop.timedate1"), daemon_))
        return;
    // Comes last because it reads the status of the live process. A yes makes isRunning() false
    // although the three processes stay up until the destructor.
    if (daemonMayChangeTheClock())
        errorString_ = QStringLiteral("timedated still holds CAP_SYS_TIME; not using it");
}

RealTimeService::~RealTimeService() {
    QDBusConnection::disconnectFromBus(connectionName_);
    // Reverse order of starting, so timedated and the manager end while their bus still exists.
    // Each gets StopTimeoutMs to end by itself before it is killed.
    for (QProcess* process : {&daemon_, &manager_, &bus_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(StopTimeoutMs)) {
            process->kill();
            process->waitForFinished(StopTimeoutMs);
        }
    }
}

QStringList RealTimeService::ntpUnits() {
    QStringList units;
    for (const QString& folder : NtpUnitFolders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.list")}, QDir::Files)) {
            for (const QString& line : fileText(dir.filePath(name)).split(u'\n')) {
                const QString unit = line.trimmed();
                // A unit named in several lists keeps the place of its first mention, so the
                // folder order above carries over to the result.
                if (!unit.isEmpty() && !unit.startsWith(u'#') && !units.contains(unit))
                    units.append(unit);
            }
        }
    }
    return units;
}

bool RealTimeService::start(QProcess& process, const QString& program, const QStringList& arguments,
                            const QString& logName) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the child at the private bus. The session bus is disabled and the starter variables
    // are dropped, so that nothing inherited leads it to a bus of the desktop.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    environment.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(folder_.filePath(logName + QStringLiteral(".err")));
    // The bus keeps its standard output on the pipe, since startBus() waits there for the address
    // line; sent to a file, that wait would run out.
    if (&process != &bus_)
        process.setStandardOutputFile(folder_.filePath(logName + QStringLiteral(".out")));
    process.start(
        QStandardPaths::findExecutable(QStringLiteral("setpriv")),
        QStringList{QStringLiteral("--bounding-set=-sys_time"), QStringLiteral("--"), program} +
            arguments);
    // This tells only that setpriv was started. A program that setpriv then fails to run shows up
    // later, when its address line or bus name does not come.
    if (!process.waitForStarted(StartTimeoutMs)) {
        errorString_ = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    return true;
}

bool RealTimeService::startBus() {
    const QString socket = folder_.filePath(QStringLiteral("bus"));
    const QString serviceDir = folder_.filePath(QStringLiteral("services"));
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QString config = fileText(QString::fromUtf8(BusConfigTemplate));
    // The configuration is XML, so a path with a character such as & has to go in escaped.
    config.replace(QLatin1StringView("@SOCKET@"), socket.toHtmlEscaped());
    config.replace(QLatin1StringView("@SERVICEDIR@"), serviceDir.toHtmlEscaped());
    QFile configFile(configPath);
    if (config.isEmpty() || !QDir().mkpath(serviceDir) || !configFile.open(QIODevice::WriteOnly) ||
        configFile.write(config.toUtf8()) < 0) {
        errorString_ = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    configFile.close();
    // Set before start(), which copies address_ into the child's environment.
    address_ = QStringLiteral("unix:path=") + socket;
    if (!start(bus_, QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + configPath, QStringLiteral("--print-address"),
                QStringLiteral("--nofork")},
               QStringLiteral("bus")))
        return false;
    QDeadlineTimer deadline(StartTimeoutMs);
    // The printed line means that the bus is listening. Its text is not used, as the socket path
    // was chosen here.
    while (!bus_.canReadLine() && bus_.state() != QProcess::NotRunning && !deadline.hasExpired())
        bus_.waitForReadyRead(int(deadline.remainingTime()));
    if (!bus_.canReadLine()) {
        errorString_ = QStringLiteral("dbus-daemon did not start: ") +
                       fileText(folder_.filePath(QStringLiteral("bus.err")));
        return false;
    }
    return true;
}

bool RealTimeService::waitForName(const QString& name, const QProcess& owner) {
    QDeadlineTimer deadline(StartTimeoutMs);
    for (;;) {
        // Asked for anew on each round, so a first attempt that did not connect is made again
        // after the pause.
        const QDBusConnection bus = connection();
        if (bus.isConnected() && bus.interface()) {
            const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
            if (reply.isValid() && reply.value())
                return true;
        }
        if (owner.state() == QProcess::NotRunning || deadline.hasExpired()) {
            errorString_ = name + QStringLiteral(" did not appear on the private bus");
            return false;
        }
        QThread::msleep(PollIntervalMs);
    }
}

QDBusConnection RealTimeService::connection() const {
    // Looks the name up among Qt's existing connections; an unknown name gives an unconnected
    // object, and the bus is then dialled under that name.
    QDBusConnection existing(connectionName_);
    if (existing.isConnected() || address_.isEmpty())
        return existing;
    return QDBusConnection::connectToBus(address_, connectionName_);
}

bool RealTimeService::daemonMayChangeTheClock() const {
    if (daemon_.state() == QProcess::NotRunning)
        return false;
    // setpriv execs timedated in place, so the process we started is timedated itself.
    const QString status = fileText(QStringLiteral("/proc/%1/status").arg(daemon_.processId()));
    // The effective set is what timedated can use now; the bounding set limits what it could gain
    // by running another program. Both must lack the capability.
    return status.isEmpty() || holdsSysTime(status, QStringLiteral("CapEff:")) ||
           holdsSysTime(status, QStringLiteral("CapBnd:"));
}
