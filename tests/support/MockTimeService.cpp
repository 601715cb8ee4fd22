/*
 * Runs a private D-Bus daemon in a temporary folder, with a python-dbusmock process standing in
 * for the timedate1 service, and reads back the SetTime calls it received. The constructor brings
 * up the bus; for Running it also starts the mock and waits until its name is on the bus, while
 * Activatable and Broken leave a service file for the bus to act on. A failed step leaves its
 * reason in errorString_. Queries share one named connection and first check that the service is
 * registered, so that looking does not start it.
 */
#include "MockTimeService.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

namespace {
constexpr char Python[] = "/usr/bin/python3";
constexpr char DBusDaemon[] = "dbus-daemon";
constexpr char FailingProgram[] = "/bin/false";
constexpr char Template[] = QUELLMOOR_TIMEDATED_TEMPLATE;
constexpr char BusConfigTemplate[] = QUELLMOOR_TIMEDATED_BUS_CONF;

constexpr QLatin1StringView Service{"org.freedesktop.timedate1"};
constexpr QLatin1StringView ObjectPath{"/org/freedesktop/timedate1"};
constexpr QLatin1StringView RecorderInterface{"org.quellmoor.TestRecorder"};

// Applies to each wait separately: the bus's first line, the mock's process start and the mock's
// name each get up to 15 s.
constexpr int StartTimeoutMs = 15000;
constexpr int StopTimeoutMs = 5000;
constexpr int PollIntervalMs = 20;

// Qt's connection names are shared by the whole process, so a number per instance keeps two mocks
// from using the same connection.
std::atomic<int> instanceCount{0};

// Makes a child find the private bus where it looks for the system bus, and keeps it off the
// user's session bus. The two starter variables would otherwise point it at a bus that had
// launched this process.
QProcessEnvironment environmentFor(const QString& busAddress) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    environment.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    return environment;
}

// Gives an empty string when the file cannot be opened, which startBus() treats as a missing
// template.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// One word for a .service file's Exec line, which is split like a shell command line.
QString quotedForExec(QString word) {
    // A quote inside the word closes the quoting, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    return u'\'' + word.replace(u'\'', QLatin1StringView("'\\''")) + u'\'';
}
} // namespace

MockTimeService::MockTimeService(const Parameters& parameters)
    : parameters_(parameters),
      connectionName_(QStringLiteral("quellmoor-mock-timedated-%1").arg(++instanceCount)) {
    if (!folder_.isValid()) {
        errorString_ = QStringLiteral("cannot create a temporary folder: ") + folder_.errorString();
        return;
    }
    if (!startBus() || parameters_.presence != Parameters::Presence::Running)
        return;
    if (startMock())
        waitForService();
}

MockTimeService::~MockTimeService() {
    // Drops the client connection while the bus is still there, then the mock and the bus are
    // stopped. Both processes are ended before the members, and with them the folder holding their
    // files, are destroyed.
    QDBusConnection::disconnectFromBus(connectionName_);
    stop(mock_);
    // An activated mock leaves when its bus goes.
    stop(bus_);
}

// Asks politely first, then kills. Each wait lasts up to 5 s, so a stubborn process can hold this
// up for 10 s.
void MockTimeService::stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(StopTimeoutMs)) {
        process.kill();
        process.waitForFinished(StopTimeoutMs);
    }
}

bool MockTimeService::startBus() {
    const QString socket = folder_.filePath(QStringLiteral("bus"));
    const QString serviceDir = folder_.filePath(QStringLiteral("services"));
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QString config = fileText(QString::fromUtf8(BusConfigTemplate));
    if (config.isEmpty() || !QDir().mkpath(serviceDir)) {
        errorString_ = QStringLiteral("cannot prepare the bus configuration");
        return false;
    }
    // The configuration is XML, so a path containing & or < has to be escaped.
    config.replace(QLatin1StringView("@SOCKET@"), socket.toHtmlEscaped());
    config.replace(QLatin1StringView("@SERVICEDIR@"), serviceDir.toHtmlEscaped());
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config.toUtf8()) < 0) {
        errorString_ = QStringLiteral("cannot write ") + configPath;
        return false;
    }
    // Closing flushes the text to disk before the daemon reads it.
    configFile.close();

    address_ = QStringLiteral("unix:path=") + socket;
    // Written before the daemon starts, so it is in place when the service directory is read.
    if (parameters_.presence == Parameters::Presence::Activatable ||
        parameters_.presence == Parameters::Presence::Broken)
        writeServiceFile();
    // A program the bus activates inherits this environment, which is how an activated mock finds
    // the bus it belongs to.
    bus_.setProcessEnvironment(environmentFor(address_));
    bus_.setStandardErrorFile(folder_.filePath(QStringLiteral("bus.log")));
    // --nofork keeps the daemon as the direct child, so that state() and stop() act on the real
    // process.
    bus_.start(QString::fromLatin1(DBusDaemon),
               {QStringLiteral("--config-file=") + configPath, QStringLiteral("--print-address"),
                QStringLiteral("--nofork")});
    // The bus prints its address once it listens.
    QDeadlineTimer deadline(StartTimeoutMs);
    // waitForReadyRead() may return with part of a line, hence the loop. It ends on a whole line,
    // on the daemon's exit or at the deadline, and the check after it tells success from the other
    // two.
    while (!bus_.canReadLine() && bus_.state() != QProcess::NotRunning && !deadline.hasExpired())
        bus_.waitForReadyRead(int(deadline.remainingTime()));
    if (!bus_.canReadLine()) {
        errorString_ = QStringLiteral("dbus-daemon did not start: ") + bus_.errorString() + u' ' +
                       fileText(folder_.filePath(QStringLiteral("bus.log")));
        // An empty address is how connection() knows that there is no bus to connect to.
        address_.clear();
        return false;
    }
    bus_.readLine();
    return true;
}

QString MockTimeService::callLogPath() const {
    return folder_.filePath(QStringLiteral("set-time-calls.log"));
}

// Counts line ends in the mock's log, so a line still being written is not included. This needs no
// bus, so it also works after the mock has exited and cannot activate it. No log file means 0.
int MockTimeService::setTimeCallsReceived() const {
    QFile log(callLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

// Shared by startMock() and writeServiceFile(), so a mock started directly and one activated by
// the bus get the same settings. The template's parameters travel as one compact JSON argument.
QStringList MockTimeService::mockArguments() const {
    QJsonObject json;
    json.insert(QStringLiteral("NTP"), parameters_.ntp);
    json.insert(QStringLiteral("CallLog"), callLogPath());
    if (parameters_.setTimeDelayMs > 0)
        json.insert(QStringLiteral("SetTimeDelayMs"), parameters_.setTimeDelayMs);
    if (!parameters_.errorName.isEmpty()) {
        json.insert(QStringLiteral("ErrorName"), parameters_.errorName);
        json.insert(QStringLiteral("ErrorMessage"), parameters_.errorMessage);
    }
    return {QStringLiteral("-m"),
            QStringLiteral("dbusmock"),
            QStringLiteral("--template"),
            QString::fromUtf8(Template),
            QStringLiteral("-l"),
            folder_.filePath(QStringLiteral("mock.log")),
            QStringLiteral("-p"),
            QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))};
}

void MockTimeService::writeServiceFile() const {
    QStringList exec;
    if (parameters_.presence == Parameters::Presence::Broken) {
        // This program exits with a failure at once, so activation is attempted but the name is
        // never taken.
        exec.append(QString::fromLatin1(FailingProgram));
    } else {
        exec.append(quotedForExec(QString::fromLatin1(Python)));
        // The JSON argument contains double quotes and the paths may contain spaces; unquoted, the
        // bus would split or alter them.
        for (const QString& argument : mockArguments())
            exec.append(quotedForExec(argument));
    }
    QFile file(folder_.filePath(QStringLiteral("services/%1.service").arg(Service)));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("[D-BUS Service]\nName=" + QByteArray(Service.data(), Service.size()) +
               "\nExec=" + exec.join(u' ').toUtf8() + '\n');
}

bool MockTimeService::startMock() {
    mock_.setProcessEnvironment(environmentFor(address_));
    mock_.setStandardOutputFile(folder_.filePath(QStringLiteral("mock.out")));
    mock_.setStandardErrorFile(folder_.filePath(QStringLiteral("mock.err")));
    mock_.start(QString::fromLatin1(Python), mockArguments());
    // Success means only that the process runs. Its name appears on the bus later, which is what
    // waitForService() waits for.
    if (!mock_.waitForStarted(StartTimeoutMs)) {
        errorString_ = QStringLiteral("the mock did not start: ") + mock_.errorString();
        return false;
    }
    return true;
}

bool MockTimeService::waitForService() {
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!isServiceRegistered()) {
        // A mock that has exited cannot take the name any more, so the wait ends early and reports
        // what it wrote to mock.err.
        if (mock_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            errorString_ = QStringLiteral("the mock did not take its name: ") +
                           fileText(folder_.filePath(QStringLiteral("mock.err")));
            return false;
        }
        QThread::msleep(PollIntervalMs);
    }
    return true;
}

QDBusConnection MockTimeService::connection() const {
    // A name that was never connected yields a disconnected object, which isServiceRegistered()
    // turns into false.
    if (address_.isEmpty())
        return QDBusConnection(connectionName_);
    // Connects on first use; later calls find the open connection by its name.
    QDBusConnection existing(connectionName_);
    if (existing.isConnected())
        return existing;
    return QDBusConnection::connectToBus(address_, connectionName_);
}

bool MockTimeService::isServiceRegistered() const {
    const QDBusConnection bus = connection();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // This asks the bus daemon who owns the name and sends nothing to the service, so it does not
    // activate it.
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(Service);
    return reply.isValid() && reply.value();
}

QList<MockTimeService::SetTimeCall> MockTimeService::setTimeCalls() const {
    // Asking an activatable mock that has not been started would start it.
    if (!isServiceRegistered())
        return {};
    const QDBusMessage reply = connection().call(QDBusMessage::createMethodCall(
        Service, ObjectPath, RecorderInterface, QStringLiteral("GetSetTimeCalls")));
    // An error reply looks the same to the caller as a mock that received no calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QList<SetTimeCall> calls;
    // Qt delivers an array of structures undecoded. The three reads must follow the order of the
    // fields in the mock's reply.
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        SetTimeCall call;
        array.beginStructure();
        array >> call.usecUtc >> call.relative >> call.interactive;
        array.endStructure();
        calls.append(call);
    }
    array.endArray();
    return calls;
}

void MockTimeService::clearSetTimeCalls() {
    // A mock that is not running has nothing to clear, and the call below would start an
    // activatable one.
    if (!isServiceRegistered())
        return;
    connection().call(QDBusMessage::createMethodCall(Service, ObjectPath, RecorderInterface,
                                                     QStringLiteral("ClearSetTimeCalls")));
}
