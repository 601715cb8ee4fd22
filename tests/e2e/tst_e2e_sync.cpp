// The real program, run as a child process against Daytime servers on loopback.
//
// Every run gets its own copy of the binary in a fresh folder, so the log.dat it writes
// beside itself is the run's alone. Every run names its server with --server 127.0.0.1:PORT
// and either queries only (--dry-run) or talks to the stand-in time service on a private
// bus; nothing here can move this machine's clock.

#include "DaytimeServer.h"
#include "ElfLayout.h"

#ifdef QUELLMOOR_HAVE_MOCK_TIMEDATED
#include "MockTimeService.h"
#include "RealTimeService.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <vector>

namespace {
constexpr int ExitSynced = 0;
constexpr int ExitNoUsableTime = 1;
constexpr int ExitNotSet = 2;
constexpr int ExitUsage = 64;
constexpr int ExitOutputFailed = 74;

// Far more than any run takes (the longest waits about five seconds); only a hung child
// gets near it.
constexpr int ChildLimitMs = 60'000;

const QByteArray Separator(64, '-');

QString binaryUnderTest() {
    const QByteArray fromEnvironment = qgetenv("QUELLMOOR_BINARY");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
#ifdef QUELLMOOR_BINARY_DEFAULT
    return QStringLiteral(QUELLMOOR_BINARY_DEFAULT);
#else
    return {};
#endif
}

// Whether this process could hand the right to set the clock to a child: CAP_SYS_TIME in
// its bounding set (/proc/self/status, CapBnd).
bool boundingSetHasSysTime() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    constexpr int CapSysTime = 25;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("CapBnd:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return !ok || (mask >> CapSysTime & 1) != 0;
        }
    }
    return true;
}

// Every child runs without the right to set the clock: when this process still holds it in
// its bounding set, the child is started through setpriv, which drops it. Empty when that
// is needed and setpriv cannot be found.
QStringList clockGuard() {
    if (!boundingSetHasSysTime())
        return {QString()};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    return {setpriv, QStringLiteral("--bounding-set=-sys_time"), QStringLiteral("--")};
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The long timestamp as the program writes it under the C locale: English names, ':' and a
// 12-hour clock with AM/PM.
QString longTimestamp(const QDateTime& local) {
    static const char* const Days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
    static const char* const Months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    const QDate d = local.date();
    const QTime t = local.time();
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1 %2 %3 %4:%5:%6 %7")
        .arg(QLatin1String(Days[d.dayOfWeek() - 1]), QLatin1String(Months[d.month() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(t.hour() < 12 ? "AM" : "PM"));
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QDateTime startedUtc;
    QDateTime endedUtc;
};

// A server whose clock runs this many seconds from the true time.
DaytimeServer::Behaviour serverOffBy(qint64 seconds) {
    DaytimeServer::Behaviour behaviour;
    behaviour.offsetSeconds = seconds;
    return behaviour;
}

// The clock part that a copy of the program loads when it may set the clock.
QString clockPartUnderTest() {
    return QString::fromLocal8Bit(qgetenv("QUELLMOOR_CLOCK_PART"));
}

// libfaketime's preload library where Debian installs it; empty when it is not installed.
QString fakeTimeLibrary() {
    QStringList candidates{QStringLiteral("/usr/lib/faketime/libfaketime.so.1")};
    const QDir libraries(QStringLiteral("/usr/lib"));
    for (const QString& arch : libraries.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates.append(libraries.filePath(arch + QStringLiteral("/faketime/libfaketime.so.1")));
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// The child's own wall clock starts at `start` and runs on from there; its monotonic clock,
// and every other process, keep the real time.
void fakeWallClock(QProcessEnvironment& env, const QString& library, const QDateTime& start) {
    env.insert(QStringLiteral("LD_PRELOAD"), library);
    env.insert(QStringLiteral("FAKETIME"),
               u'@' + start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
}

// One fresh folder with a copy of the program in it, laid out as installed: the program in
// bin/, its clock part in lib/.../quellmoor/. The root can be passed through by any user, so
// that a test can run the program as another.
QStringList syncArguments(const QStringList& servers, bool dryRun = true);

class Sandbox {
public:
    Sandbox() {
        const QString root = dir_.path();
        folder_ = root + QStringLiteral("/bin");
        binary_ = folder_ + QStringLiteral("/quellmoor");
        const QString partFolder = root + QStringLiteral("/" QUELLMOOR_PRIVATE_LIBDIR);
        const QString part = clockPartUnderTest();
        copied_ = dir_.isValid() && QDir().mkpath(folder_) && QDir().mkpath(partFolder) &&
                  QFile::copy(binaryUnderTest(), binary_) &&
                  QFile::copy(part, partFolder + u'/' + QFileInfo(part).fileName()) &&
                  QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                  QFileDevice::ExeOther);
        QDir(root).mkdir(QStringLiteral("state"));
    }

    bool isValid() const { return copied_; }
    QString folder() const { return folder_; }
    // The program's folder and the state folder both lie under it.
    QString root() const { return dir_.path(); }
    // The window part beside the clock part, for runs that would show the window.
    bool installWindowPart() const {
        const QString part = QString::fromLocal8Bit(qgetenv("QUELLMOOR_WINDOW_PART"));
        return !part.isEmpty() &&
               QFile::copy(part, dir_.filePath(QStringLiteral(QUELLMOOR_PRIVATE_LIBDIR "/") +
                                               QFileInfo(part).fileName()));
    }
    bool removeClockPart() const { return QFile::remove(clockPartPath()); }
    QString clockPartPath() const {
        return dir_.filePath(QStringLiteral(QUELLMOOR_PRIVATE_LIBDIR "/") +
                             QFileInfo(clockPartUnderTest()).fileName());
    }
    QString windowPartPath() const {
        return dir_.filePath(
            QStringLiteral(QUELLMOOR_PRIVATE_LIBDIR "/") +
            QFileInfo(QString::fromLocal8Bit(qgetenv("QUELLMOOR_WINDOW_PART"))).fileName());
    }
    QString binary() const { return binary_; }
    QString logPath() const { return folder_ + QStringLiteral("/log.dat"); }
    QString stateHome() const { return dir_.filePath(QStringLiteral("state")); }
    QByteArray log() const { return readAll(logPath()); }

    // The child's environment: the C locale, a fixed zone, no session bus and a system bus
    // that does not exist unless a test names one.
    QProcessEnvironment environment(const QString& zone = QStringLiteral("UTC"),
                                    const QString& systemBus = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys()) {
            if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
                env.remove(name);
        }
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.insert(QStringLiteral("TZ"), zone);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   systemBus.isEmpty() ? QStringLiteral("unix:path=/nonexistent/quellmoor-e2e")
                                       : systemBus);
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
        env.insert(QStringLiteral("HOME"), folder());
        return env;
    }

    // The program's standard output goes to `outputFile` when one is named.
    Run run(const QStringList& arguments, const QProcessEnvironment& env,
            const QString& outputFile = {}) const {
        return runProgram(binary_, arguments, env, outputFile);
    }

    // One sync that may set the clock, through the time service on the given system bus.
    Run setClockThrough(const DaytimeServer& server, const QString& systemBus) const {
        return syncAgainst(server, environment(QStringLiteral("UTC"), systemBus), false);
    }

    // One command-line sync against this one server.
    Run syncAgainst(const DaytimeServer& server, const QProcessEnvironment& env,
                    bool dryRun = true) const {
        return run(syncArguments({server.address()}, dryRun), env);
    }

    static Run runProgram(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& env, const QString& outputFile = {}) {
        Run result;
        static const QStringList guard = clockGuard();
        if (guard.isEmpty()) {
            result.err = "setpriv is needed to drop CAP_SYS_TIME before running the program";
            return result;
        }
        QString command = program;
        QStringList commandArguments = arguments;
        if (!guard.constFirst().isEmpty()) {
            command = guard.constFirst();
            commandArguments = guard.mid(1) + QStringList{program} + arguments;
        }
        QProcess child;
        child.setProcessEnvironment(env);
        if (!outputFile.isEmpty())
            child.setStandardOutputFile(outputFile);
        result.startedUtc = QDateTime::currentDateTimeUtc();
        child.start(command, commandArguments);
        if (!child.waitForStarted()) {
            result.err = child.errorString().toLocal8Bit();
            return result;
        }
        child.closeWriteChannel();
        if (!child.waitForFinished(ChildLimitMs)) {
            child.kill();
            child.waitForFinished();
            result.err = "the program did not end in time";
            return result;
        }
        result.endedUtc = QDateTime::currentDateTimeUtc();
        result.out = child.readAllStandardOutput();
        result.err = child.readAllStandardError();
        if (child.exitStatus() == QProcess::NormalExit)
            result.exitCode = child.exitCode();
        return result;
    }

private:
    QTemporaryDir dir_;
    QString folder_;
    QString binary_;
    bool copied_ = false;
};

// Checks that `log` is a sequence of well-formed entries written during `run` in `zone`, and
// gives their message lines; nothing when the layout is wrong (the reason goes to `why`).
std::optional<QList<QByteArray>> messageLines(const QByteArray& log, const Run& run,
                                              const QTimeZone& zone, QString* why) {
    if (!log.endsWith("\r\n")) {
        *why = QStringLiteral("the log does not end in CR LF");
        return std::nullopt;
    }
    QList<QByteArray> lines = log.chopped(1).split('\n');
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r')) {
            *why = QStringLiteral("a line does not end in CR LF: ") + QString::fromLatin1(line);
            return std::nullopt;
        }
        line.chop(1);
        if (line.contains('\r')) {
            *why = QStringLiteral("a lone CR inside a line");
            return std::nullopt;
        }
    }
    if (lines.size() % 3 != 0) {
        *why = QStringLiteral("%1 lines, not a whole number of entries").arg(lines.size());
        return std::nullopt;
    }

    // Every second of the run, one second either side, as the stamp would read it.
    QSet<QString> stamps;
    for (QDateTime t = run.startedUtc.addSecs(-1); t <= run.endedUtc.addSecs(1); t = t.addSecs(1))
        stamps.insert(QStringLiteral("::%1::").arg(longTimestamp(t.toTimeZone(zone))));

    static const QRegularExpression Shape(
        QStringLiteral("^::(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day "
                       "(January|February|March|April|May|June|July|August|September|October|"
                       "November|December) (0[1-9]|[12][0-9]|3[01]) (0[1-9]|1[0-2]):[0-5][0-9]:"
                       "[0-5][0-9] (AM|PM)::$"));
    QList<QByteArray> messages;
    for (qsizetype i = 0; i < lines.size(); i += 3) {
        const QString stamp = QString::fromLatin1(lines.at(i));
        if (!Shape.match(stamp).hasMatch()) {
            *why = QStringLiteral("not a time stamp line: ") + stamp;
            return std::nullopt;
        }
        if (!stamps.contains(stamp)) {
            *why = QStringLiteral("time stamp %1 is not a moment of the run (%2 to %3 in %4)")
                       .arg(stamp, run.startedUtc.toTimeZone(zone).toString(Qt::ISODate),
                            run.endedUtc.toTimeZone(zone).toString(Qt::ISODate),
                            QString::fromLatin1(zone.id()));
            return std::nullopt;
        }
        if (lines.at(i + 2) != Separator) {
            *why =
                QStringLiteral("not the separator line: ") + QString::fromLatin1(lines.at(i + 2));
            return std::nullopt;
        }
        messages.append(lines.at(i + 1));
    }
    return messages;
}

// The log holds exactly one entry, written during the run, with this message line.
#define VERIFY_ONE_ENTRY(logBytes, run, zone, message)                                             \
    do {                                                                                           \
        QString why_;                                                                              \
        const auto lines_ = messageLines((logBytes), (run), (zone), &why_);                        \
        QVERIFY2(lines_.has_value(),                                                               \
                 qPrintable(why_ + "\nlog:\n" + QString::fromLatin1(logBytes)));                   \
        QCOMPARE(lines_->size(), 1);                                                               \
        QCOMPARE(lines_->constFirst(), QByteArray(message));                                       \
    } while (false)

#define VERIFY_RUN_ENDED(run) QVERIFY2((run).exitCode >= 0, (run).err.constData())

// A completed query that printed nothing else and showed the server's offset, give or take
// the second the run may straddle.
#define VERIFY_QUERY(run, offset)                                                                  \
    do {                                                                                           \
        VERIFY_RUN_ENDED(run);                                                                     \
        QCOMPARE((run).err, QByteArray());                                                         \
        QCOMPARE((run).exitCode, ExitSynced);                                                      \
        const QRegularExpressionMatch match_ = QueryLine.match(QString::fromLatin1((run).out));    \
        QVERIFY2(match_.hasMatch(), (run).out.constData());                                        \
        const qint64 shown_ = match_.captured(1).toLongLong();                                     \
        QVERIFY2(                                                                                  \
            std::abs(shown_ - std::abs(qint64(offset))) <= 1,                                      \
            qPrintable(QStringLiteral("shown %1 for an offset of %2").arg(shown_).arg(offset)));   \
    } while (false)

const QRegularExpression
    QueryLine(QStringLiteral("^Query Complete with (\\d+) seconds time difference\\n$"));

QStringList syncArguments(const QStringList& servers, bool dryRun) {
    QStringList arguments{QStringLiteral("--sync")};
    if (dryRun)
        arguments << QStringLiteral("--dry-run");
    for (const QString& server : servers)
        arguments << QStringLiteral("--server") << server;
    return arguments;
}

QByteArray replyAt(qint64 offsetSeconds) {
    return DaytimeServer::nistReply(QDateTime::currentDateTimeUtc().addSecs(offsetSeconds));
}

// Whether a server `offsetSeconds` from this machine's clock is dated before the day the
// program was built, which the program refuses (the row "dated before this build"): a server
// behind this clock is, for a while after midnight UTC of that day.
bool datedBeforeTheBuild(qint64 offsetSeconds) {
    return QDateTime::currentDateTimeUtc().addSecs(offsetSeconds).date() <
           QDate::fromString(QStringLiteral(QUELLMOOR_BUILD_DATE), Qt::ISODate);
}

// A NIST reply with its date and time fields replaced.
QByteArray replyWith(const QByteArray& date, const QByteArray& time) {
    return "\n61104 " + date + ' ' + time + " 00 0 0  50.0 UTC(NIST) * \n";
}

// The program's long timestamp under fr_FR: French names, ':' and the 12-hour clock.
QString frenchTimestamp(const QDateTime& local) {
    static const char* const Days[] = {"lundi",    "mardi",  "mercredi", "jeudi",
                                       "vendredi", "samedi", "dimanche"};
    static const char* const Months[] = {"janvier",   "février", "mars",     "avril",
                                         "mai",       "juin",    "juillet",  "août",
                                         "septembre", "octobre", "novembre", "décembre"};
    const QString english = longTimestamp(local);
    const QDate d = local.date();
    return QString::fromUtf8(Days[d.dayOfWeek() - 1]) + u' ' +
           QString::fromUtf8(Months[d.month() - 1]) +
           english.mid(english.indexOf(u' ', english.indexOf(u' ') + 1));
}

// The program's long timestamp under ja_JP: Japanese names, ':' and the 12-hour clock.
QString japaneseTimestamp(const QDateTime& local) {
    static const char* const Days[] = {"月曜日", "火曜日", "水曜日", "木曜日",
                                       "金曜日", "土曜日", "日曜日"};
    const QString english = longTimestamp(local);
    const QDate d = local.date();
    return QString::fromUtf8(Days[d.dayOfWeek() - 1]) + u' ' + QString::number(d.month()) +
           QString::fromUtf8("月") + english.mid(english.indexOf(u' ', english.indexOf(u' ') + 1));
}

// The program's long timestamp under the locale of tests/support/locales/zz_ZZ, whose names
// and time separator hold control characters: each shown as \xHH, a backslash as \\.
QString controlLocaleTimestamp(const QDateTime& local) {
    static const char* const Days[] = {"Mon\\x1b[2Jday",  "Tue\\\\day",  "Wed\\x0dday",
                                       "Thu\\x0aday",     "Fri\\x85day", "Sat\\x1bday",
                                       "Sun\\x0d\\x0aday"};
    static const char* const Months[] = {"Jan\\x0auary", "Feb\\x0druary", "M\xc3\xa4r\\x1bch",
                                         "Apr\\x85il",   "May\\x0d\\x0a", "June",
                                         "July",         "August",        "September",
                                         "October",      "November",      "December"};
    const QDate d = local.date();
    // The day of the month, the time and AM or PM, as in English but for the separator.
    QString rest = longTimestamp(local).section(u' ', 2);
    return QString::fromUtf8(Days[d.dayOfWeek() - 1]) + u' ' +
           QString::fromUtf8(Months[d.month() - 1]) + u' ' +
           rest.replace(u':', QStringLiteral("\\x0d\\x0a\\x1b"));
}

// Compiles the locale into `folder` for LOCPATH, from the installed source of that name or
// from the file `source`; what localedef said when it failed.
QString buildLocale(const QTemporaryDir& folder, const char* name, const char* charset,
                    const QString& source = {}) {
    QProcess build;
    build.setProcessChannelMode(QProcess::MergedChannels);
    build.start(QStandardPaths::findExecutable(QStringLiteral("localedef")),
                {QStringLiteral("-i"), source.isEmpty() ? QLatin1String(name) : source,
                 QStringLiteral("-f"), QLatin1String(charset),
                 folder.filePath(QLatin1String(name) + u'.' + QLatin1String(charset))});
    if (!build.waitForFinished(ChildLimitMs) || build.exitCode() != 0)
        return QStringLiteral("localedef: ") + QString::fromLocal8Bit(build.readAll());
    return {};
}

// One dry-run sync against a loopback server of its own, under a locale built for it with
// localedef (from `source` when one is named); *failure says why the locale could not be
// built.
Run syncInBuiltLocale(const Sandbox& box, const char* locale, const char* charset, QString* failure,
                      const QString& source = {}) {
    QTemporaryDir locales;
    *failure = locales.isValid() ? buildLocale(locales, locale, charset, source)
                                 : QStringLiteral("no folder for the locale");
    DaytimeServer server;
    if (failure->isEmpty() && !server.start())
        *failure = QStringLiteral("the loopback server did not start");
    if (!failure->isEmpty())
        return {};
    QProcessEnvironment env = box.environment();
    env.insert(QStringLiteral("LOCPATH"), locales.path());
    env.insert(QStringLiteral("LANG"),
               QLatin1StringView(locale) + u'.' + QLatin1StringView(charset));
    return box.syncAgainst(server, env);
}

// Every second of the run, one either side.
QList<QDateTime> secondsOf(const Run& run, const QTimeZone& zone) {
    QList<QDateTime> seconds;
    for (QDateTime t = run.startedUtc.addSecs(-1); t <= run.endedUtc.addSecs(1); t = t.addSecs(1))
        seconds.append(t.toTimeZone(zone));
    return seconds;
}

// A run that says the log could not be written, names the file and gives this reason.
#define VERIFY_LOG_REFUSED(run, path, reason)                                                      \
    do {                                                                                           \
        VERIFY_RUN_ENDED(run);                                                                     \
        QVERIFY2(QueryLine.match(QString::fromLatin1((run).out)).hasMatch(),                       \
                 (run).out.constData());                                                           \
        QCOMPARE((run).exitCode, ExitSynced); /* the time was read, the log aside */               \
        const QByteArray expected_ =                                                               \
            "Cannot write to the log file " + QFile::encodeName(path) + ": " + (reason) + '\n';    \
        QCOMPARE((run).err, expected_);                                                            \
    } while (false)

// A Unix socket file that nothing listens on any more, as a compositor that has crashed
// leaves it.
bool leaveStaleSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// An X display number that no server on this machine listens on, neither in the socket folder
// nor as an abstract socket.
QString unusedX11Display() {
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listening =
        sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int number = 4200; number < 4300; ++number) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!QFileInfo::exists(QFile::decodeName(path)) && !listening.contains("@" + path + '\n'))
            return QStringLiteral(":%1").arg(number);
    }
    return {};
}

// A mount namespace of our own, where a tmpfs can be mounted: root, or a kernel that lets
// this user have one. The reason when not.
QString privateMountsUnavailable() {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return QStringLiteral("unshare is not installed");
    QTemporaryDir probe;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("-m"), QStringLiteral("--propagation"),
                          QStringLiteral("private"), QStringLiteral("mount"), QStringLiteral("-t"),
                          QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                          QStringLiteral("quellmoor-probe"), probe.path()});
    if (!child.waitForFinished(ChildLimitMs) || child.exitCode() != 0)
        return QStringLiteral("no private mount namespace with a tmpfs here: ") +
               QString::fromLocal8Bit(child.readAll()).trimmed();
    return {};
}

// Runs the command in a private mount namespace after the shell lines of `setup`, which see
// the command as "$@"; the namespace and its mounts end with it.
Run runInMountNamespace(const QString& setup, const QStringList& command,
                        const QProcessEnvironment& env) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    return Sandbox::runProgram(unshare,
                               QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"),
                                           QStringLiteral("private"), QStringLiteral("/bin/sh"),
                                           QStringLiteral("-c"), setup, QStringLiteral("sh")} +
                                   command,
                               env);
}

// Cuts the shared object at `path` short where `cut` says (ElfLayout::keptBy).
bool cutShort(const QString& path, const QByteArray& cut) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 kept = ElfLayout::keptBy(cut, file.readAll());
    return kept > 0 && kept < file.size() && file.resize(kept);
}

// The command as user and group nobody, with no other groups, and nothing else changed.
QStringList asNobody(const QString& setpriv, const QStringList& command) {
    return QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")} +
           command;
}
} // namespace

class TestE2eSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString binary = binaryUnderTest();
        QVERIFY2(!binary.isEmpty(), "QUELLMOOR_BINARY names no program");
        QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary + " is not executable"));
        QVERIFY2(QFileInfo::exists(clockPartUnderTest()),
                 "QUELLMOOR_CLOCK_PART names no clock part");
    }

    void queryShowsServerOffset_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("closeAfterReply");
        QTest::newRow("in step") << qint64(0) << "UTC" << true;
        QTest::newRow("server 3 s ahead") << qint64(3) << "UTC" << true;
        QTest::newRow("server 3 s behind") << qint64(-3) << "UTC" << true;
        QTest::newRow("server an hour behind") << qint64(-3600) << "UTC" << true;
        QTest::newRow("server two days ahead") << qint64(2 * 86400 + 7) << "UTC" << true;
        QTest::newRow("local zone +05:30") << qint64(3) << "Asia/Kolkata" << true;
        QTest::newRow("local zone -03:30") << qint64(-3600) << "America/St_Johns" << true;
        QTest::newRow("local zone +14:00") << qint64(-3) << "Pacific/Kiritimati" << true;
        QTest::newRow("server keeps the line open") << qint64(42) << "UTC" << false;
    }
    // The difference is between the server's UTC time and this machine's, whatever the local
    // zone; the log gets the same line, its stamp in local time.
    void queryShowsServerOffset() {
        QFETCH(qint64, offset);
        QFETCH(QString, zone);
        QFETCH(bool, closeAfterReply);
        if (datedBeforeTheBuild(offset))
            QSKIP("the server's time is before the program's build day");
        DaytimeServer::Behaviour behaviour;
        behaviour.offsetSeconds = offset;
        behaviour.closeAfterReply = closeAfterReply;
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.syncAgainst(server, box.environment(zone));
        VERIFY_QUERY(run, offset);
        QCOMPARE(server.connectionCount(), 1);

        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone(zone.toLatin1()), "    " + run.out.chopped(1));
    }

    void replyInPieces_data() {
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("keepBytes");
        QTest::addColumn<bool>("closeAfterReply");
        QTest::newRow("three pieces") << QList<int>{17, 17} << 100 << 0 << true;
        QTest::newRow("first piece ends inside the date") << QList<int>{4, 6} << 150 << 0 << true;
        QTest::newRow("first piece ends inside the time") << QList<int>{20} << 150 << 0 << true;
        QTest::newRow("byte by byte up to the time's end") << QList<int>(24, 1) << 20 << 0 << true;
        QTest::newRow("only 24 characters, line left open") << QList<int>{10} << 100 << 24 << false;
        QTest::newRow("only 24 characters, then closed") << QList<int>{} << 0 << 24 << true;
    }
    // The reply is read whole once its line has ended or the server has closed, however it is
    // cut into pieces on the way; one that does neither is read when the reply wait ends.
    void replyInPieces() {
        QFETCH(QList<int>, pieces);
        QFETCH(int, delayMs);
        QFETCH(int, keepBytes);
        QFETCH(bool, closeAfterReply);
        constexpr qint64 Offset = -5;
        DaytimeServer::Behaviour behaviour;
        behaviour.offsetSeconds = Offset;
        behaviour.pieces = pieces;
        behaviour.pieceDelayMs = delayMs;
        behaviour.closeAfterReply = closeAfterReply;
        if (keepBytes > 0)
            behaviour.reply = replyAt(Offset).left(keepBytes);
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.syncAgainst(server, box.environment());
        VERIFY_QUERY(run, Offset);
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    " + run.out.chopped(1));
    }

    // The precise sync of the real program against a loopback server 3 s ahead: several
    // queries, the offset found to milliseconds, one entry in the usual form.
    void preciseSyncFromTheCommandLine() {
        DaytimeServer server(serverOffBy(3));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const Run run = box.run(syncArguments({server.address()}) << QStringLiteral("--precise"),
                                box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitSynced);
        static const QRegularExpression Line(QStringLiteral(
            "^Query Complete with 3 seconds time difference \\(offset \\+(\\d+\\.\\d{3}) s "
            "\\+/- (0\\.\\d{3}) s, ([2-8]) queries\\)\n$"));
        const QRegularExpressionMatch match = Line.match(QString::fromLatin1(run.out));
        QVERIFY2(match.hasMatch(), run.out.constData());
        QVERIFY2(std::abs(match.captured(1).toDouble() - 3.0) <= 0.02, run.out.constData());
        // The claim holds the true offset; the last query, which only bounds it from the other
        // side, leaves it a few milliseconds wider than the estimate's own error.
        QVERIFY2(std::abs(match.captured(1).toDouble() - 3.0) <=
                     match.captured(2).toDouble() + 0.001,
                 run.out.constData());
        QVERIFY2(match.captured(2).toDouble() <= 0.05, run.out.constData());
        QCOMPARE(server.connectionCount(), match.captured(3).toInt());
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    " + run.out.chopped(1));
    }

    void aTimeSentLateIsDatedByItsArrival_data() {
        QTest::addColumn<bool>("precise");
        QTest::addColumn<QList<int>>("lateMs");
        QTest::addColumn<int>("readAtMsOfSecond");
        // Read just after its second turned, 0.6 to 1.6 s after the line end went out.
        QTest::newRow("one query, the time 0.6 s and more late") << false << QList<int>{600} << 20;
        QTest::newRow("precise, the time up to 300 ms late")
            << true << QList<int>{0, 250, 40, 300, 120, 10, 200, 75} << -1;
    }
    // A server that sends its reply's leading line end at once and reads its clock only
    // later: what the history is told (offset within its uncertainty) holds the server's
    // true offset, for the one-query sync and the precise one alike.
    void aTimeSentLateIsDatedByItsArrival() {
        QFETCH(bool, precise);
        QFETCH(QList<int>, lateMs);
        QFETCH(int, readAtMsOfSecond);
        DaytimeServer::Behaviour behaviour;
        behaviour.offsetSeconds = 3;
        behaviour.lateClockReadMs = lateMs;
        behaviour.lateClockReadAtMsOfSecond = readAtMsOfSecond;
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QStringList arguments = syncArguments({server.address()});
        if (precise)
            arguments << QStringLiteral("--precise");
        const Run run = box.run(arguments, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitSynced);
        const QByteArray line = readAll(box.folder() + QStringLiteral("/history.jsonl")).trimmed();
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const double offset = record.value(QLatin1String("offset_ms")).toDouble();
        const double uncertainty = record.value(QLatin1String("uncertainty_ms")).toDouble();
        QVERIFY2(std::abs(offset - 3000) <= uncertainty, line.constData());
    }

    void quietServer_data() {
        QTest::addColumn<QByteArray>("sentFirst");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing ever sent")
            << QByteArray() << QByteArray("Connection Timed Out") << ExitNoUsableTime;
        QTest::newRow("part of a reply, then quiet")
            << QByteArray("\n61104 26-0")
            << QByteArray("Invalid Reply from Server: \\x0a61104 26-0") << ExitNoUsableTime;
    }
    // A server that keeps the line open without finishing its reply: after about five
    // seconds what has come is handled, and nothing at all is a timeout.
    void quietServer() {
        QFETCH(QByteArray, sentFirst);
        QFETCH(QByteArray, expected);
        QFETCH(int, exitCode);
        DaytimeServer::Behaviour behaviour;
        if (sentFirst.isEmpty()) {
            behaviour.mode = DaytimeServer::Mode::Silent;
        } else {
            behaviour.reply = sentFirst;
            behaviour.closeAfterReply = false;
        }
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.syncAgainst(server, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.out, expected + '\n');
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(server.connectionCount(), 1);
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    " + expected);
    }

    void invalidReply_data() {
        QTest::addColumn<bool>("closeAtOnce");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("closed without a word") << true << QByteArray() << QByteArray();
        QTest::newRow("not a Daytime text")
            << false << QByteArray("hello\r\n\tworld\x01\x7f\xff!")
            << QByteArray("hello\\x0d\\x0a\\x09world\\x01\\x7f\\xff!");
        QTest::newRow("30 February")
            << false << replyWith("26-02-30", "10:00:00")
            << QByteArray("\\x0a61104 26-02-30 10:00:00 00 0 0  50.0 UTC(NIS");
        QTest::newRow("29 February of a common year")
            << false << replyWith("27-02-29", "10:00:00")
            << QByteArray("\\x0a61104 27-02-29 10:00:00 00 0 0  50.0 UTC(NIS");
        QTest::newRow("month 13") << false << replyWith("26-13-01", "10:00:00")
                                  << QByteArray(
                                         "\\x0a61104 26-13-01 10:00:00 00 0 0  50.0 UTC(NIS");
        QTest::newRow("hour 24") << false << replyWith("26-03-01", "24:00:00")
                                 << QByteArray("\\x0a61104 26-03-01 24:00:00 00 0 0  50.0 UTC(NIS");
        QTest::newRow("second 60")
            << false << replyWith("26-03-01", "23:59:60")
            << QByteArray("\\x0a61104 26-03-01 23:59:60 00 0 0  50.0 UTC(NIS");
        QTest::newRow("cut short, then closed") << false << QByteArray("\n61104 26-03-01 10:1")
                                                << QByteArray("\\x0a61104 26-03-01 10:1");
        QTest::newRow("fields shifted by one")
            << false << QByteArray(" \n61104 26-03-01 10:00:00 00 0 0  50.0 UTC(NIST) * \n")
            << QByteArray(" \\x0a61104 26-03-01 10:00:00 00 0 0  50.0 UTC(NI");
        QTest::newRow("a flood of text")
            << false << QByteArray(200'000, 'x') << QByteArray(48, 'x');
        // Garbage before a good reply shows, as far as there is room; it is not dropped to
        // leave a perfect line.
        QTest::newRow("3000 NUL bytes before a good reply")
            << false << QByteArray(3000, '\0') + replyAt(0) << QByteArray("\\x00").repeated(12);
    }
    // The clock is not touched and the log says what came, each byte that is no printable
    // ASCII as \xHH.
    void invalidReply() {
        QFETCH(bool, closeAtOnce);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, shown);
        DaytimeServer::Behaviour behaviour;
        behaviour.mode =
            closeAtOnce ? DaytimeServer::Mode::CloseAtOnce : DaytimeServer::Mode::Reply;
        behaviour.reply = reply;
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.syncAgainst(server, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.out, "Invalid Reply from Server: " + shown + '\n');
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, ExitNoUsableTime);
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"),
                         "    Invalid Reply from Server: " + shown);
    }

    void unreachableServer_data() {
        QTest::addColumn<bool>("blackhole");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("connection refused")
            << false << QByteArray("Connection Failed: Connection refused");
        QTest::newRow("handshake never answered") << true << QByteArray("Connection Timed Out");
    }
    // A refused connection is said as the system says it, at once; a server that does not
    // answer within about five seconds is a timeout.
    void unreachableServer() {
        QFETCH(bool, blackhole);
        QFETCH(QByteArray, message);
        BlackholeListener hole;
        QString address;
        if (blackhole) {
            if (!hole.start())
                QSKIP("this system completes loopback handshakes even with a full queue");
            address = hole.address();
        } else {
            const quint16 port = unusedLoopbackPort();
            QVERIFY(port != 0);
            address = QStringLiteral("127.0.0.1:%1").arg(port);
        }
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.run(syncArguments({address}), box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.out, message + '\n');
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, ExitNoUsableTime);
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    " + message);
        if (blackhole)
            QVERIFY2(hole.swallows(200), "the listener stopped swallowing handshakes");
    }

    void ipv6Server() {
        DaytimeServer server(serverOffBy(9));
        if (!server.start(QHostAddress(QHostAddress::LocalHostIPv6)))
            QSKIP("no IPv6 loopback here");
        QVERIFY(server.address().startsWith(QLatin1String("[::1]:")));
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.syncAgainst(server, box.environment());
        VERIFY_QUERY(run, 9);
        QCOMPARE(server.connectionCount(), 1);
    }

    // With several --server options one of them is drawn, and only that one is asked.
    void asksOneOfTheGivenServers() {
        DaytimeServer::Behaviour ahead;
        ahead.offsetSeconds = 100;
        DaytimeServer::Behaviour behind;
        behind.offsetSeconds = -300;
        DaytimeServer first(ahead);
        DaytimeServer second(behind);
        QVERIFY(first.start());
        QVERIFY(second.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run =
            box.run(syncArguments({first.address(), second.address()}), box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitSynced);
        QCOMPARE(first.connectionCount() + second.connectionCount(), 1);
        const QRegularExpressionMatch match = QueryLine.match(QString::fromLatin1(run.out));
        QVERIFY2(match.hasMatch(), run.out.constData());
        const qint64 expected = first.connectionCount() == 1 ? 100 : 300;
        QVERIFY2(std::abs(match.captured(1).toLongLong() - expected) <= 1, run.out.constData());
    }

    // The log is only appended to: what was there stays byte for byte.
    void appendsToExistingLog() {
        DaytimeServer::Behaviour behaviour;
        behaviour.mode = DaytimeServer::Mode::CloseAtOnce;
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QByteArray earlier = "::Thursday March 07 10:15:30 AM::\r\n"
                                   "    Connection Timed Out\r\n" +
                                   Separator + "\r\nsomething a person typed, no line end";
        QVERIFY(writeAll(box.logPath(), earlier));

        const Run run = box.syncAgainst(server, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitNoUsableTime);
        const QByteArray log = box.log();
        QVERIFY(log.startsWith(earlier));
        VERIFY_ONE_ENTRY(log.mid(earlier.size()), run, QTimeZone("UTC"),
                         "    Invalid Reply from Server: ");
    }

    // Every sync adds one line to the history beside the log, whatever its outcome.
    void historyFollowsEverySync() {
        DaytimeServer::Behaviour ahead;
        ahead.offsetSeconds = 3;
        DaytimeServer server(ahead);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QString refused = QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
        const QString history = box.folder() + QStringLiteral("/history.jsonl");

        QCOMPARE(box.syncAgainst(server, box.environment()).exitCode, ExitSynced);
        QCOMPARE(box.run(syncArguments({refused}), box.environment()).exitCode, ExitNoUsableTime);
        const QList<QByteArray> lines = readAll(history).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(2).isEmpty());
        const QJsonObject query = QJsonDocument::fromJson(lines.at(0)).object();
        QCOMPARE(query.value(QLatin1String("server")).toString(), server.address());
        QCOMPARE(query.value(QLatin1String("outcome")).toString(), QLatin1String("queried"));
        QVERIFY2(std::abs(query.value(QLatin1String("offset_ms")).toDouble() - 3000) <= 1000,
                 lines.at(0).constData());
        QVERIFY(query.value(QLatin1String("round_trip_ms")).isDouble());
        QCOMPARE(query.value(QLatin1String("clock_set")), QJsonValue(false));
        const QJsonObject failed = QJsonDocument::fromJson(lines.at(1)).object();
        QCOMPARE(failed.value(QLatin1String("outcome")).toString(),
                 QLatin1String("connection-failed"));
        QVERIFY(failed.value(QLatin1String("offset_ms")).isNull());
    }

    // --history prints the summary and the drift, or says on standard error that there is
    // none, with status 1.
    void historyCommand() {
        Sandbox box;
        QVERIFY(box.isValid());
        const Run none = box.run({QStringLiteral("--history")}, box.environment());
        QCOMPARE(none.exitCode, ExitNoUsableTime);
        QCOMPARE(none.out, QByteArray());
        QVERIFY2(none.err.startsWith("There is no history yet: "), none.err.constData());

        // Three hourly syncs that set a clock gaining 50 ms an hour, and a damaged line.
        QByteArray history;
        for (int hour = 0; hour < 3; ++hour)
            history += QStringLiteral("{\"utc\":\"2026-03-01T0%1:00:00.000Z\",\"server\":\"s\","
                                      "\"outcome\":\"completed\",\"offset_ms\":%2,"
                                      "\"uncertainty_ms\":540,\"round_trip_ms\":80,"
                                      "\"clock_set\":true}\n")
                           .arg(hour)
                           .arg(hour == 0 ? 0 : -50)
                           .toLatin1();
        history += "{\"utc\":\n";
        QVERIFY(writeAll(box.folder() + QStringLiteral("/history.jsonl"), history));
        const Run run = box.run({QStringLiteral("--history")}, box.environment());
        QCOMPARE(run.exitCode, ExitSynced);
        QCOMPARE(run.err, QByteArray());
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), "History: " + box.folder().toLocal8Bit() + "/history.jsonl");
        QVERIFY2(lines.at(1).startsWith("3 syncs from 2026-03-01 00:00 to 2026-03-01 02:00 UTC"),
                 lines.at(1).constData());
        QVERIFY2(lines.at(2).startsWith("Drift: the clock gains 1.200 s a day (13.89 ppm)"),
                 lines.at(2).constData());
        QVERIFY2(lines.at(2).endsWith("fitted from 3 syncs."), lines.at(2).constData());
        QCOMPARE(lines.at(3), "1 line(s) of the history could not be read and were skipped.");
    }

    // A dry run by a clock set to 2077 finds it half a century ahead. No clock drifts so: the
    // span that ends with that reading is a step, and the drift rests on the others or, with
    // none, is too little to go on; it once read "gains 86389.334 s a day".
    void historyWithAReadingDecadesOff_data() {
        QTest::addColumn<int>("hourlySets");
        QTest::addColumn<QByteArray>("counts");
        QTest::addColumn<QByteArray>("drift");
        QTest::newRow("after three hourly sets")
            << 3 << QByteArray("4 syncs from 2026-03-01 00:00 to 2077-01-01 00:00 UTC")
            << QByteArray("Drift: the clock gains 1.200 s a day (13.89 ppm)");
        QTest::newRow("after one set")
            << 1 << QByteArray("2 syncs from 2026-03-01 00:00 to 2077-01-01 00:00 UTC")
            << QByteArray("Drift: too little to go on. Every span between syncs was a step");
    }
    void historyWithAReadingDecadesOff() {
        QFETCH(int, hourlySets);
        QFETCH(QByteArray, counts);
        QFETCH(QByteArray, drift);
        const QString library = fakeTimeLibrary();
        if (library.isEmpty())
            QSKIP("libfaketime is not installed");
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QByteArray history;
        for (int hour = 0; hour < hourlySets; ++hour)
            history += QStringLiteral("{\"utc\":\"2026-03-01T0%1:00:00.000Z\",\"server\":\"s\","
                                      "\"outcome\":\"completed\",\"offset_ms\":%2,"
                                      "\"uncertainty_ms\":540,\"round_trip_ms\":80,"
                                      "\"clock_set\":true}\n")
                           .arg(hour)
                           .arg(hour == 0 ? 0 : -50)
                           .toLatin1();
        QVERIFY(writeAll(box.folder() + QStringLiteral("/history.jsonl"), history));
        QProcessEnvironment env = box.environment();
        fakeWallClock(env, library, QDateTime(QDate(2077, 1, 1), QTime(0, 0), Qt::UTC));
        const Run query = box.syncAgainst(server, env);
        VERIFY_RUN_ENDED(query);
        QCOMPARE(query.exitCode, ExitSynced);

        const Run run = box.run({QStringLiteral("--history")}, box.environment());
        QCOMPARE(run.exitCode, ExitSynced);
        const QList<QByteArray> lines = run.out.split('\n');
        QVERIFY2(lines.size() >= 4, run.out.constData());
        QVERIFY2(lines.at(1).startsWith(counts), lines.at(1).constData());
        QVERIFY2(lines.at(2).startsWith(drift), lines.at(2).constData());
        QCOMPARE(lines.at(3), "1 span(s) between syncs left out as steps: the clock moved more "
                              "than drift explains.");
    }

    // The history is read as the log is written: a regular file only, never through a link,
    // never waiting. A named pipe once held --history for good, and a link to an endless
    // device grew it until it died; a line far longer than any the program writes is skipped.
    void historyCommandReadsOnlyARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said"); // the start of the line on standard error or out
        QTest::newRow("a named pipe") << QStringLiteral("fifo") << ExitNoUsableTime
                                      << QByteArray("it is a named pipe, not a regular file");
        QTest::newRow("a link to an endless device")
            << QStringLiteral("zero") << ExitNoUsableTime
            << QByteArray("it is a symbolic link, not a regular file");
        QTest::newRow("a link to a good history")
            << QStringLiteral("link") << ExitNoUsableTime
            << QByteArray("it is a symbolic link, not a regular file");
        QTest::newRow("a line of 8 MiB")
            << QStringLiteral("long") << ExitSynced
            << QByteArray("1 line(s) of the history could not be read and were skipped.");
    }
    void historyCommandReadsOnlyARegularFile() {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        Sandbox box;
        QVERIFY(box.isValid());
        const QString history = box.folder() + QStringLiteral("/history.jsonl");
        const QByteArray good =
            "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"s\",\"outcome\":\"completed\","
            "\"offset_ms\":0,\"uncertainty_ms\":540,\"round_trip_ms\":80,\"clock_set\":true}\n";
        const QByteArray path = QFile::encodeName(history);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        } else if (kind == QLatin1String("link")) {
            const QString target = box.root() + QStringLiteral("/elsewhere.jsonl");
            QVERIFY(writeAll(target, good));
            QVERIFY(QFile::link(target, history));
        } else {
            QVERIFY(writeAll(history, good + QByteArray(8 << 20, 'x') + '\n' + good));
        }
        const Run run = box.run({QStringLiteral("--history")}, box.environment());
        QVERIFY2(run.exitCode == exitCode, run.err.constData());
        if (exitCode == ExitSynced) {
            QVERIFY2(run.out.contains("\n2 syncs from "), run.out.constData());
            QVERIFY2(run.out.contains("\n" + said + "\n"), run.out.constData());
            return;
        }
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("The history file " + path + " cannot be read: " + said),
                 run.err.constData());
    }

    void unwritableLog_data() {
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("reply outcome") << true << ExitSynced;
        QTest::newRow("failed connection outcome") << false << ExitNoUsableTime;
    }
    // A log that cannot be written does not hide the outcome: it is said on standard error, and
    // the exit status still says what became of the clock.
    void unwritableLog() {
        QFETCH(bool, serverAnswers);
        QFETCH(int, exitCode);
        DaytimeServer server;
        QVERIFY(server.start());
        const QString address = serverAnswers
                                    ? server.address()
                                    : QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY(QDir(box.folder()).mkdir(QStringLiteral("log.dat")));

        const Run run = box.run(syncArguments({address}), box.environment());
        VERIFY_RUN_ENDED(run);
        if (serverAnswers)
            QVERIFY2(QueryLine.match(QString::fromLatin1(run.out)).hasMatch(), run.out.constData());
        else
            QCOMPARE(run.out, QByteArray("Connection Failed: Connection refused\n"));
        QVERIFY2(run.err.contains("Cannot write to the log file"), run.err.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(QFileInfo(box.logPath()).isDir());
        QVERIFY(QDir(box.logPath()).isEmpty());
        QVERIFY(QDir(box.stateHome()).isEmpty());
    }

    // An executable folder the user may not write to sends the log to the state folder.
    void logGoesToStateFolderWhenProgramFolderIsReadOnly() {
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QProcessEnvironment env = box.environment();
        QString program = box.binary();
        QStringList arguments = syncArguments({server.address()});
        if (::geteuid() == 0) {
            // root may write anywhere: run as nobody, in a folder only root may write to.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root without setpriv to drop to another user");
            QVERIFY(QFile::setPermissions(box.folder(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther));
            QVERIFY(::chown(qPrintable(box.stateHome()), 65534, 65534) == 0);
            arguments.prepend(program);
            arguments =
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                arguments;
            program = setpriv;
        } else {
            QVERIFY(QFile::setPermissions(box.folder(),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }

        const Run run = Sandbox::runProgram(program, arguments, env);
        QFile::setPermissions(box.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, ExitSynced);
        QVERIFY(!QFileInfo::exists(box.logPath()));
        const QByteArray log = readAll(box.stateHome() + QStringLiteral("/quellmoor/log.dat"));
        VERIFY_ONE_ENTRY(log, run, QTimeZone("UTC"), "    " + run.out.chopped(1));
    }

    void logIsNoRegularFile_data() {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<QByteArray>("reason");
        const QByteArray pipe("it is a named pipe, not a regular file");
        const QByteArray link("it is a symbolic link, not a regular file");
        QTest::newRow("named pipe, no reader") << "pipe" << pipe;
        QTest::newRow("named pipe with a reader") << "pipe with reader" << pipe;
        QTest::newRow("link to a file") << "link" << link;
        QTest::newRow("dangling link") << "dangling link" << link;
    }
    // Only a regular file at the log's path is written to: the run never waits on a pipe,
    // never follows a link (which anyone who may write the folder could plant), and says why.
    void logIsNoRegularFile() {
        QFETCH(QString, standing);
        QFETCH(QByteArray, reason);
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QString target = box.folder() + QStringLiteral("/elsewhere.txt");
        const QByteArray targetText = "not the log\n";
        int reader = -1;
        if (standing.startsWith(QLatin1String("pipe"))) {
            QCOMPARE(::mkfifo(QFile::encodeName(box.logPath()).constData(), 0644), 0);
            if (standing.endsWith(QLatin1String("reader"))) {
                reader = ::open(QFile::encodeName(box.logPath()).constData(),
                                O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                QVERIFY(reader >= 0);
            }
        } else {
            if (standing == QLatin1String("link"))
                QVERIFY(writeAll(target, targetText));
            QVERIFY(QFile::link(target, box.logPath()));
        }

        const Run run = box.syncAgainst(server, box.environment());
        QByteArray piped;
        if (reader >= 0) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
                piped.append(buffer, got);
            ::close(reader);
        }
        VERIFY_LOG_REFUSED(run, box.logPath(), reason);
        QCOMPARE(piped, QByteArray());
        if (standing == QLatin1String("link"))
            QCOMPARE(readAll(target), targetText);
        if (standing == QLatin1String("dangling link"))
            QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QDir(box.stateHome()).isEmpty());
    }

    void fullFileSystem_data() {
        QTest::addColumn<int>("roomInLastPage");
        QTest::addColumn<bool>("fits");
        QTest::newRow("room for a fragment only") << 50 << false;
        QTest::newRow("no room at all") << 0 << false;
        QTest::newRow("room for the entry") << 1000 << true;
    }
    // A full disk: the log is the file system's only file besides a filler, and its last page
    // has a little room. The entry goes in whole or not at all, and the run says why.
    void fullFileSystem() {
        QFETCH(int, roomInLastPage);
        QFETCH(bool, fits);
        const QString unavailable = privateMountsUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        // Whole entries, cut to leave that much room in the tmpfs's second page.
        constexpr int Page = 4096;
        const QByteArray entry =
            "::Thursday March 07 10:15:30 AM::\r\n    Connection Timed Out\r\n" + Separator +
            "\r\n";
        const QByteArray earlier =
            entry.repeated(2 * Page / entry.size() + 1).left(2 * Page - roomInLastPage);
        QVERIFY(writeAll(box.folder() + QStringLiteral("/earlier.dat"), earlier));
        QVERIFY(writeAll(box.logPath(), {}));
        QVERIFY(QDir(box.folder()).mkdir(QStringLiteral("full")));
        // The tmpfs's log.dat is bound over the sandbox's, so the program finds it where it
        // always does; what it holds afterwards is copied out before the namespace ends.
        const QString setup =
            QStringLiteral("set -e\n"
                           "full=$1 box=$2\n"
                           "shift 2\n"
                           "mount -t tmpfs -o size=64k quellmoor-full \"$full\"\n"
                           "cp \"$box/earlier.dat\" \"$full/log.dat\"\n"
                           "mount --bind \"$full/log.dat\" \"$box/log.dat\"\n"
                           "dd if=/dev/zero of=\"$full/filler\" bs=4096 2>/dev/null || true\n"
                           "set +e\n"
                           "\"$@\"\n"
                           "status=$?\n"
                           "cp \"$box/log.dat\" \"$box/after.dat\"\n"
                           "exit $status\n");
        const Run run = runInMountNamespace(
            setup,
            QStringList{box.folder() + QStringLiteral("/full"), box.folder(), box.binary()} +
                syncArguments({server.address()}),
            box.environment());
        const QByteArray after = readAll(box.folder() + QStringLiteral("/after.dat"));
        if (fits) {
            VERIFY_QUERY(run, 0);
            QVERIFY(after.startsWith(earlier));
            VERIFY_ONE_ENTRY(after.mid(earlier.size()), run, QTimeZone("UTC"),
                             "    " + run.out.chopped(1));
        } else {
            VERIFY_LOG_REFUSED(run, box.logPath(), QByteArray("No space left on device"));
            QCOMPARE(after, earlier);
        }
    }

    // A file-size limit (ulimit -f) that the next entry would pass: the run tells it and the
    // log keeps what it held, as on a full disk, where the limit's signal used to end the
    // program half-way through the entry.
    void fileSizeLimit() {
        const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
        if (prlimit.isEmpty())
            QSKIP("prlimit is not installed");
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QByteArray earlier =
            "::Thursday March 07 10:15:30 AM::\r\n    Connection Timed Out\r\n" + Separator +
            "\r\n";
        QVERIFY(writeAll(box.logPath(), earlier));
        const QString limit = QStringLiteral("--fsize=%1").arg(earlier.size() + 50);
        const Run run = Sandbox::runProgram(
            prlimit, QStringList{limit, box.binary()} + syncArguments({server.address()}),
            box.environment());
        VERIFY_LOG_REFUSED(run, box.logPath(), QByteArray("File too large"));
        QCOMPARE(box.log(), earlier);
    }

    // Many runs append to one log on a nearly full file system. The first one may grow the
    // file by a fragment only (a file-size limit) and takes a while to cut it away again (its
    // ftruncate is held up under strace); the others start once the fragment is in. Every
    // entry in the log is whole, and there is one for each run that said it logged.
    void manyWritersOnANearlyFullFileSystem() {
        const QString unavailable = privateMountsUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        for (const char* tool : {"strace", "prlimit"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QLatin1String(tool) + QLatin1String(" is not installed")));
        }
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        constexpr int Page = 4096;
        constexpr int Writers = 24;
        // Room for a few entries in the last page, and no page free after it.
        const QByteArray entry =
            "::Thursday March 07 10:15:30 AM::\r\n    Connection Timed Out\r\n" + Separator +
            "\r\n";
        const QByteArray earlier = entry.repeated(2 * Page / entry.size() + 1).left(2 * Page - 800);
        QVERIFY(writeAll(box.folder() + QStringLiteral("/earlier.dat"), earlier));
        QVERIFY(writeAll(box.logPath(), {}));
        QVERIFY(QDir(box.folder()).mkdir(QStringLiteral("full")));
        const QString setup = QStringLiteral(
            "set -e\n"
            "full=$1 box=$2 writers=$3\n"
            "shift 3\n"
            "mount -t tmpfs -o size=64k quellmoor-full \"$full\"\n"
            "cp \"$box/earlier.dat\" \"$full/log.dat\"\n"
            "mount --bind \"$full/log.dat\" \"$box/log.dat\"\n"
            "dd if=/dev/zero of=\"$full/filler\" bs=4096 2>/dev/null || true\n"
            "set +e\n"
            "before=$(stat -c %s \"$box/log.dat\")\n"
            "# The leak check stops the world with ptrace, which strace holds already.\n"
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" \\\n"
            "    prlimit --fsize=$((before + 50)) strace -qq -o /dev/null -e trace=ftruncate \\\n"
            "    -e inject=ftruncate:delay_enter=2000000 \"$@\" >\"$box/out.first\" \\\n"
            "    2>\"$box/err.first\" &\n"
            "first=$!\n"
            "tries=0\n"
            "while [ \"$(stat -c %s \"$box/log.dat\")\" -le \"$before\" ] && \\\n"
            "    [ $tries -lt 1000 ]; do\n"
            "    tries=$((tries + 1))\n"
            "    sleep 0.01\n"
            "done\n"
            "i=0\n"
            "while [ $i -lt \"$writers\" ]; do\n"
            "    (\"$@\" >\"$box/out.$i\" 2>\"$box/err.$i\"; echo $? >\"$box/status.$i\") &\n"
            "    i=$((i + 1))\n"
            "done\n"
            "wait $first\n"
            "echo $? >\"$box/status.first\"\n"
            "wait\n"
            "cp \"$box/log.dat\" \"$box/after.dat\"\n");
        const Run all =
            runInMountNamespace(setup,
                                QStringList{box.folder() + QStringLiteral("/full"), box.folder(),
                                            QString::number(Writers), box.binary()} +
                                    syncArguments({server.address()}),
                                box.environment());
        VERIFY_RUN_ENDED(all);
        const auto outputOf = [&](const QString& run, const char* stream) {
            return readAll(box.folder() + u'/' + QLatin1String(stream) + u'.' + run);
        };
        const QByteArray refused =
            "Cannot write to the log file " + QFile::encodeName(box.logPath());
        // What became of the clock is no part of this: a run slowed by strace may time out.
        const QByteArray firstStatus = outputOf(QStringLiteral("first"), "status");
        QVERIFY2(firstStatus == "0\n" || firstStatus == "1\n", firstStatus.constData());
        QCOMPARE(outputOf(QStringLiteral("first"), "err"), refused + ": File too large\n");

        QList<QByteArray> logged;
        int full = 0;
        for (int i = 0; i < Writers; ++i) {
            const QString run = QString::number(i);
            const QByteArray out = outputOf(run, "out");
            QVERIFY2(QueryLine.match(QString::fromLatin1(out)).hasMatch(), out.constData());
            // Every run read the time; the log's failure is said on standard error alone.
            QCOMPARE(outputOf(run, "status"), QByteArray("0\n"));
            const QByteArray err = outputOf(run, "err");
            if (err.isEmpty()) {
                logged.append("    " + out.chopped(1));
                continue;
            }
            QCOMPARE(err, refused + ": No space left on device\n");
            ++full;
        }
        // Both kinds of run happened, or the file system was not nearly full.
        QVERIFY(!logged.isEmpty());
        QVERIFY(full > 0);

        const QByteArray after = readAll(box.folder() + QStringLiteral("/after.dat"));
        QVERIFY(after.startsWith(earlier));
        QString why;
        std::optional<QList<QByteArray>> messages =
            messageLines(after.mid(earlier.size()), all, QTimeZone("UTC"), &why);
        QVERIFY2(messages.has_value(), qPrintable(why + "\nlog:\n" + QString::fromLatin1(after)));
        std::sort(messages->begin(), messages->end());
        std::sort(logged.begin(), logged.end());
        QCOMPARE(*messages, logged);
    }

    // A file system mounted read-only: the log's home is the state folder, which cannot be
    // made, and the run tells that cause.
    void readOnlyFileSystem() {
        const QString unavailable = privateMountsUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QString setup = QStringLiteral("set -e\n"
                                             "box=$1\n"
                                             "shift\n"
                                             "mount --bind \"$box\" \"$box\"\n"
                                             "mount -o remount,bind,ro \"$box\"\n"
                                             "exec \"$@\"\n");
        const Run run = runInMountNamespace(
            setup, QStringList{box.root(), box.binary()} + syncArguments({server.address()}),
            box.environment());
        const QString folder = box.stateHome() + QStringLiteral("/quellmoor");
        VERIFY_LOG_REFUSED(run, folder + QStringLiteral("/log.dat"),
                           "the folder " + QFile::encodeName(folder) +
                               " cannot be created: Read-only file system");
        QVERIFY(QDir(box.stateHome()).isEmpty());
    }

    void readOnlyFolderAsUnprivilegedUser_data() {
        QTest::addColumn<bool>("logFolderExists");
        QTest::newRow("log folder cannot be made") << false;
        QTest::newRow("log folder read-only") << true;
    }
    // As nobody, with the program's folder and the state folder root's: the run tells the
    // real cause, not "No such file or directory".
    void readOnlyFolderAsUnprivilegedUser() {
        QFETCH(bool, logFolderExists);
        if (::geteuid() != 0)
            QSKIP("running the program as another user needs root");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed");
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY(QFile::setPermissions(
            box.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString folder = box.stateHome() + QStringLiteral("/quellmoor");
        if (logFolderExists)
            QVERIFY(QDir().mkdir(folder));
        const QStringList command =
            asNobody(setpriv, QStringList{box.binary()} + syncArguments({server.address()}));

        const Run run =
            Sandbox::runProgram(command.constFirst(), command.mid(1), box.environment());
        const QString logPath = folder + QStringLiteral("/log.dat");
        if (logFolderExists)
            VERIFY_LOG_REFUSED(run, logPath, QByteArray("Permission denied"));
        else
            VERIFY_LOG_REFUSED(run, logPath,
                               "the folder " + QFile::encodeName(folder) +
                                   " cannot be created: Permission denied");
        QVERIFY(!QFileInfo::exists(logPath));
        QVERIFY(!QFileInfo::exists(box.logPath()));
    }

    // Under an 8-bit locale the log is in that locale's character set: "décembre" is one
    // byte for the é, not UTF-8's two.
    // An installed copy (here one in a folder the user does not own) with neither HOME nor
    // XDG_STATE_HOME has no folder to log to: it says so and logs nowhere, never at the root
    // of the file system, and --history says the same.
    void noHomeAndNoStateHomeLogsNowhere() {
        if (::geteuid() != 0)
            QSKIP("running the program as another user needs root");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed");
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY(QFile::setPermissions(
            box.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther));
        QProcessEnvironment env = box.environment();
        env.remove(QStringLiteral("HOME"));
        env.remove(QStringLiteral("XDG_STATE_HOME"));
        const QByteArray said = "No entry was written: the log has no folder, as HOME and "
                                "XDG_STATE_HOME are unset\n";

        const QStringList sync =
            asNobody(setpriv, QStringList{box.binary()} + syncArguments({server.address()}));
        const Run run = Sandbox::runProgram(sync.constFirst(), sync.mid(1), env);
        VERIFY_RUN_ENDED(run);
        QVERIFY2(QueryLine.match(QString::fromLatin1(run.out)).hasMatch(), run.out.constData());
        QCOMPARE(run.exitCode, ExitSynced);
        QCOMPARE(run.err, said);
        QVERIFY(!QFileInfo::exists(box.logPath()));

        const QStringList history =
            asNobody(setpriv, QStringList{box.binary(), QStringLiteral("--history")});
        const Run summary = Sandbox::runProgram(history.constFirst(), history.mid(1), env);
        VERIFY_RUN_ENDED(summary);
        QCOMPARE(summary.exitCode, 1);
        QCOMPARE(summary.out, QByteArray());
        QCOMPARE(summary.err, said);
    }

    void logInLocaleCharacterSet() {
        if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
            QSKIP("localedef is not installed");
        Sandbox box;
        QVERIFY(box.isValid());
        QString failure;
        const Run run = syncInBuiltLocale(box, "fr_FR", "ISO-8859-1", &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        VERIFY_QUERY(run, 0);
        const QByteArray log = box.log();
        QList<QByteArray> expected;
        for (const QDateTime& second : secondsOf(run, QTimeZone("UTC")))
            expected.append("::" + frenchTimestamp(second).toLatin1() + "::\r\n    " +
                            run.out.chopped(1) + "\r\n" + Separator + "\r\n");
        QVERIFY2(expected.contains(log), log.constData());
    }

    // The time stamp keeps its one separator in a locale whose time format puts a word after
    // each field (ja_JP: %H時%M分%S秒): the hour's word is no separator.
    void logTimeWhereFieldsCarryWords() {
        if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
            QSKIP("localedef is not installed");
        Sandbox box;
        QVERIFY(box.isValid());
        QString failure;
        const Run run = syncInBuiltLocale(box, "ja_JP", "EUC-JP", &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitSynced);
        const QByteArray stampLine = box.log().split('\r').constFirst();
        QStringList expected;
        for (const QDateTime& second : secondsOf(run, QTimeZone("UTC")))
            expected.append(QStringLiteral("::%1::").arg(japaneseTimestamp(second)));
        const QString stamp = QStringDecoder("EUC-JP").decode(stampLine);
        QVERIFY2(expected.contains(stamp), qPrintable(stamp));
    }

    // A locale's names and time separator are outside text: with CR, LF and ESC in them the
    // entry is still three lines, each control character shown as \xHH.
    void logShowsControlCharactersOfTheLocale() {
        if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
            QSKIP("localedef is not installed");
        Sandbox box;
        QVERIFY(box.isValid());
        QString failure;
        const Run run = syncInBuiltLocale(box, "zz_ZZ", "UTF-8", &failure,
                                          QStringLiteral(QUELLMOOR_CONTROL_LOCALE));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        VERIFY_QUERY(run, 0);
        const QByteArray log = box.log();
        QCOMPARE(log.count("\r\n"), 3);
        QVERIFY2(std::none_of(log.begin(), log.end(),
                              [](char c) { return uchar(c) < 0x20 && c != '\r' && c != '\n'; }),
                 log.toPercentEncoding().constData());
        QList<QByteArray> expected;
        for (const QDateTime& second : secondsOf(run, QTimeZone("UTC")))
            expected.append("::" + controlLocaleTimestamp(second).toUtf8() + "::\r\n    " +
                            run.out.chopped(1) + "\r\n" + Separator + "\r\n");
        QVERIFY2(expected.contains(log), log.constData());
    }

    void installedCopyLogsToStateFolder_data() {
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("folder");
        QTest::newRow("/opt") << "/opt"
                              << "/opt/quellmoor";
        QTest::newRow("/usr/local/bin") << "/usr/local"
                                        << "/usr/local/bin";
    }
    // A copy installed for everyone logs to the user's state folder, also when run by root,
    // who may write beside it. The install folder is a tmpfs of a private mount namespace.
    void installedCopyLogsToStateFolder() {
        QFETCH(QString, mountPoint);
        QFETCH(QString, folder);
        const QString unavailable = privateMountsUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QString setup =
            QStringLiteral("set -e\n"
                           "mountpoint=$1 folder=$2 binary=$3\n"
                           "shift 3\n"
                           "mount -t tmpfs quellmoor-install \"$mountpoint\"\n"
                           "mkdir -p \"$folder\"\n"
                           "cp \"$binary\" \"$folder/quellmoor\"\n"
                           "set +e\n"
                           "\"$folder/quellmoor\" \"$@\"\n"
                           "status=$?\n"
                           "[ ! -e \"$folder/log.dat\" ] || echo \"$folder/log.dat written\" >&2\n"
                           "exit $status\n");
        const Run run = runInMountNamespace(setup,
                                            QStringList{mountPoint, folder, box.binary()} +
                                                syncArguments({server.address()}),
                                            box.environment());
        VERIFY_QUERY(run, 0);
        const QByteArray log = readAll(box.stateHome() + QStringLiteral("/quellmoor/log.dat"));
        VERIFY_ONE_ENTRY(log, run, QTimeZone("UTC"), "    " + run.out.chopped(1));
    }

    void badCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        // "@" stands for a working server, so a run that went ahead would be seen.
        QTest::newRow("empty server") << QStringList{"--sync", "--dry-run", "--server", ""};
        QTest::newRow("empty server beside a good one")
            << QStringList{"--sync", "--dry-run", "--server", "@", "--server", ""};
        QTest::newRow("port out of range")
            << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1:99999"};
        QTest::newRow("port 0") << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1:0"};
        QTest::newRow("empty port") << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1:"};
        QTest::newRow("port not a number")
            << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1:daytime"};
        QTest::newRow("IPv6 without brackets")
            << QStringList{"--sync", "--dry-run", "--server", "::1"};
        QTest::newRow("server without its value") << QStringList{"--sync", "--dry-run", "--server"};
        QTest::newRow("unknown option")
            << QStringList{"--sync", "--dry-run", "--server", "@", "--frobnicate"};
        QTest::newRow("stray argument")
            << QStringList{"--sync", "--dry-run", "--server", "@", "now"};
        QTest::newRow("--help-all is not offered")
            << QStringList{"--help-all", "--sync", "--dry-run", "--server", "@"};
        QTest::newRow("control character in the host")
            << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1\x1b[2J"};
        QTest::newRow("control character beside a good one")
            << QStringList{"--sync", "--dry-run", "--server", "@", "--server", "ti\x07me"};
        QTest::newRow("name longer than 253")
            << QStringList{"--sync", "--dry-run", "--server",
                           (QString(63, u'a') + u'.').repeated(4) + QStringLiteral("ab")};
        QTest::newRow("label longer than 63")
            << QStringList{"--sync", "--dry-run", "--server", QString(64, u'a') + ".example"};
        QTest::newRow("leading hyphen") << QStringList{"--sync", "--dry-run", "--server", "-x"};
        QTest::newRow("only a dot") << QStringList{"--sync", "--dry-run", "--server", "."};
        QTest::newRow("empty label")
            << QStringList{"--sync", "--dry-run", "--server", "time..example"};
        QTest::newRow("blank before the port")
            << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1: 13"};
        QTest::newRow("signed port")
            << QStringList{"--sync", "--dry-run", "--server", "127.0.0.1:+13"};
        QTest::newRow("bytes that are not UTF-8")
            << QStringList{"--sync", "--dry-run", "--server", "@", "--server", "\xff\xfe"};
    }
    void badCommandLine() {
        QFETCH(QStringList, arguments);
        DaytimeServer server;
        QVERIFY(server.start());
        // "\xff\xfe" stands for those two bytes, which a QStringList cannot carry: a shell
        // passes them on.
        bool rawBytes = false;
        for (QString& argument : arguments) {
            if (argument == QLatin1String("@"))
                argument = server.address();
            if (argument == QLatin1String("\\xff\\xfe")) {
                argument = QStringLiteral("$(printf '\\377\\376')");
                rawBytes = true;
            }
        }
        Sandbox box;
        QVERIFY(box.isValid());

        Run run;
        if (rawBytes) {
            QString script = QStringLiteral("exec \"$0\"");
            for (const QString& argument : arguments)
                script += QStringLiteral(" \"%1\"").arg(argument);
            run = Sandbox::runProgram(QStringLiteral("/bin/sh"), {"-c", script, box.binary()},
                                      box.environment());
        } else {
            run = box.run(arguments, box.environment());
        }
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitUsage);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.err.trimmed().isEmpty());
        // What the program echoes of its arguments can do nothing to a terminal.
        for (char c : run.err)
            QVERIFY2(c == '\n' || uchar(c) >= 0x20, run.err.constData());
        QCOMPARE(server.connectionCount(), 0);
        QVERIFY(!QFileInfo::exists(box.logPath()));
    }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("--help") << "--help"
                                << QStringList{"Usage: quellmoor [options]\n", "--sync",
                                               "--dry-run", "--server"};
        QTest::newRow("--version") << "--version" << QStringList{QStringLiteral(QUELLMOOR_VERSION)};
    }
    void helpAndVersion() {
        QFETCH(QString, option);
        QFETCH(QStringList, mentions);
        Sandbox box;
        QVERIFY(box.isValid());
        const Run run = box.run({option}, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, 0);
        for (const QString& text : mentions)
            QVERIFY2(run.out.contains(text.toLatin1()), run.out.constData());
        QVERIFY2(!run.out.contains("help-all"), run.out.constData());
        QVERIFY(!QFileInfo::exists(box.logPath()));
    }

    void standardOutputFull_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("lost");
        QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: quellmoor");
        QTest::newRow("--version") << QStringList{"--version"} << QByteArray("Quellmoor");
        QTest::newRow("outcome of a query") << QStringList{"--sync", "--dry-run", "--server", "@"}
                                            << QByteArray("Query Complete with");
    }
    // What cannot be written to standard output is said on standard error, with what was lost,
    // and the run fails.
    void standardOutputFull() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, lost);
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no writable /dev/full here");
        DaytimeServer server;
        QVERIFY(server.start());
        arguments.replaceInStrings(QStringLiteral("@"), server.address());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.run(arguments, box.environment(), QStringLiteral("/dev/full"));
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitOutputFailed);
        QVERIFY2(run.err.contains("No space left on device"), run.err.constData());
        QVERIFY2(run.err.contains(lost), run.err.constData());
    }
    // A reader that has gone (quellmoor --sync | true) is a failed write, said on standard
    // error, not a death by SIGPIPE.
    void standardOutputClosedPipe() {
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QString script =
            QStringLiteral("import os, subprocess, sys\n"
                           "reader, writer = os.pipe()\n"
                           "os.close(reader)\n"
                           "status = subprocess.run(sys.argv[1:], stdout=writer).returncode\n"
                           "sys.exit(status if status >= 0 else 128 - status)\n");
        const Run run =
            Sandbox::runProgram(QStringLiteral("/usr/bin/python3"),
                                QStringList{QStringLiteral("-c"), script, box.binary()} +
                                    syncArguments({server.address()}),
                                box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitOutputFailed);
        QVERIFY2(run.err.contains("Broken pipe") && run.err.contains("Query Complete with"),
                 run.err.constData());
    }

    // Without a display the window cannot open: the program says so instead of aborting.
    void windowWithoutDisplaySaysSo() {
        Sandbox box;
        QVERIFY(box.isValid());
        QProcessEnvironment env = box.environment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        const Run run = box.run({QStringLiteral("--dry-run")}, env);
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, 69);
        QVERIFY2(run.err.contains("--sync"), run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }

    // A display that is named but cannot be reached (a stale session variable, a compositor
    // or X server that has gone) is no display either: one line and the same status, where Qt
    // would abort.
    void windowOnUnreachableDisplaySaysSo_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QByteArray>("named");
        QTest::newRow("stale Wayland socket, wayland chosen")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=@stale@"}
            << QByteArray("WAYLAND_DISPLAY=");
        QTest::newRow("Wayland socket gone, wayland chosen")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=quellmoor-gone"}
            << QByteArray("WAYLAND_DISPLAY=quellmoor-gone");
        QTest::newRow("Wayland socket gone") << QStringList{"WAYLAND_DISPLAY=quellmoor-gone"}
                                             << QByteArray("WAYLAND_DISPLAY=quellmoor-gone");
        QTest::newRow("X server gone") << QStringList{"DISPLAY=@no-x@"} << QByteArray("DISPLAY=:");
        QTest::newRow("X server gone, xcb chosen")
            << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=@no-x@"} << QByteArray("DISPLAY=:");
        QTest::newRow("both gone")
            << QStringList{"WAYLAND_DISPLAY=@stale@", "DISPLAY=@no-x@"} << QByteArray("DISPLAY=:");
    }
    void windowOnUnreachableDisplaySaysSo() {
        QFETCH(QStringList, variables);
        QFETCH(QByteArray, named);
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY2(box.installWindowPart(), "QUELLMOOR_WINDOW_PART names no window part");
        const QString runtime = box.root() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
        const QString stale = runtime + QStringLiteral("/wayland-stale");
        QVERIFY(leaveStaleSocket(stale));
        const QString noX = unusedX11Display();
        QVERIFY2(!noX.isEmpty(), "no unused X display number found");
        QProcessEnvironment env = box.environment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (QString variable : variables) {
            variable.replace(QLatin1String("@stale@"), stale);
            variable.replace(QLatin1String("@no-x@"), noX);
            const qsizetype equals = variable.indexOf(u'=');
            env.insert(variable.left(equals), variable.mid(equals + 1));
        }

        const Run run = box.run({QStringLiteral("--dry-run")}, env);

        QVERIFY2(run.exitCode == 69, run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("No display to show the window on: none can be reached (") &&
                     run.err.contains(named) &&
                     run.err.endsWith("Use --sync to sync once without a window.\n"),
                 run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }

    // A Qt platform that Qt does not have, alone or in a list of such, is said in one line
    // that names it, with the status of no display, where Qt would abort.
    void unknownQtPlatformSaysSo_data() {
        QTest::addColumn<QByteArray>("choice");
        QTest::newRow("one name") << QByteArray("bogus");
        QTest::newRow("a list, with arguments") << QByteArray("bogus;nonesuch:size=1x1");
        QTest::newRow("only arguments") << QByteArray(":size=1x1");
    }
    void unknownQtPlatformSaysSo() {
        QFETCH(QByteArray, choice);
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY2(box.installWindowPart(), "QUELLMOOR_WINDOW_PART names no window part");
        QProcessEnvironment env = box.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(choice));

        const Run run = box.run({QStringLiteral("--dry-run")}, env);

        VERIFY_RUN_ENDED(run);
        QVERIFY2(run.exitCode == 69, run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.contains("QT_QPA_PLATFORM=" + choice) &&
                     run.err.endsWith("Use --sync to sync once without a window.\n"),
                 run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }

    // A clock part that is missing, or cut short as a broken install leaves it, is found before
    // any server is asked, where the loader would end the program with SIGBUS once it touched a
    // page past the file's end: one line names the file, and the clock is not set. A dry run
    // does not need the part at all.
    void unloadableClockPartEndsBeforeAnyServerIsAsked_data() {
        QTest::addColumn<QByteArray>("cut");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << QByteArray() << QByteArray("is missing");
        for (const char* cut : {"inside the code", "the end of the data",
                                "only the section headers", "the ELF header alone"})
            QTest::newRow(cut) << QByteArray(cut) << QByteArray("is cut short");
    }
    void unloadableClockPartEndsBeforeAnyServerIsAsked() {
        QFETCH(QByteArray, cut);
        QFETCH(QByteArray, reason);
        DaytimeServer server(serverOffBy(30));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const QString part = box.clockPartPath();
        QVERIFY(cut.isEmpty() ? box.removeClockPart() : cutShort(part, cut));

        const Run query = box.syncAgainst(server, box.environment());
        VERIFY_QUERY(query, 30);
        QCOMPARE(server.connectionCount(), 1);

        const Run run = box.syncAgainst(server, box.environment(), false);
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitNotSet);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("The clock was not set: The part of Quellmoor that sets the "
                                    "clock cannot be loaded (" +
                                    QFile::encodeName(part) + ' ' + reason),
                 run.err.constData());
        QCOMPARE(server.connectionCount(), 1);
        // The query wrote the one entry; the sync that never began wrote none.
        QCOMPARE(box.log().count("\r\n"), 3);
    }

    // A window part cut short ends the program with the status of a missing one and one line
    // that names the file.
    void unloadableWindowPartSaysSo_data() {
        QTest::addColumn<QByteArray>("cut");
        for (const char* cut : {"inside the code", "the end of the data",
                                "only the section headers", "the ELF header alone"})
            QTest::newRow(cut) << QByteArray(cut);
    }
    void unloadableWindowPartSaysSo() {
        QFETCH(QByteArray, cut);
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY2(box.installWindowPart(), "QUELLMOOR_WINDOW_PART names no window part");
        const QString part = box.windowPartPath();
        QVERIFY(cutShort(part, cut));

        const Run run = box.run({QStringLiteral("--dry-run")}, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, 70);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("The window cannot be shown: " + QFile::encodeName(part) +
                                    " is cut short") &&
                     run.err.endsWith("Use --sync to sync once without a window.\n"),
                 run.err.constData());
    }

    // A window part that loads but lacks the window's entry (another of the program's parts
    // in its place) ends the program the same way, in the loader's words: which file, which
    // entry.
    void windowPartWithoutItsEntrySaysWhich() {
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY(QFile::copy(box.clockPartPath(), box.windowPartPath()));

        const Run run = box.run({QStringLiteral("--dry-run")}, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, 70);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, "The window cannot be shown: " + QFile::encodeName(box.windowPartPath()) +
                              ": undefined symbol: quellmoor_run_window. Use --sync to sync once "
                              "without a window.\n");
    }

    // Where only the command line is installed, wanting the window ends the program with the
    // status of a missing window part and one line that names the file and the package that
    // brings it.
    void windowPartNotInstalledNamesItsPackage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("--dry-run") << QStringList{QStringLiteral("--dry-run")};
    }
    void windowPartNotInstalledNamesItsPackage() {
        QFETCH(QStringList, arguments);
        Sandbox box;
        QVERIFY(box.isValid());
        QVERIFY(!QFileInfo::exists(box.windowPartPath()));

        const Run run = box.run(arguments, box.environment());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, 70);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, "The window is not installed (" +
                              QFile::encodeName(box.windowPartPath()) +
                              " is missing): it comes in the package quellmoor. Use --sync to "
                              "sync once without a window.\n");
    }

#ifdef QUELLMOOR_HAVE_MOCK_TIMEDATED
    // A precise sync whose clock change the time service refuses says so on standard error,
    // as the one-query sync does, and the history keeps the offset it measured.
    void preciseSyncRefusedByTimeService() {
        MockTimeService::Parameters parameters;
        parameters.errorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        parameters.errorMessage = QStringLiteral("Permission to set the time was denied");
        MockTimeService service(parameters);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server(serverOffBy(30));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        const Run run =
            box.run(syncArguments({server.address()}, false) << QStringLiteral("--precise"),
                    box.environment(QStringLiteral("UTC"), service.busAddress()));
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.out, QByteArray("Sync Failed: Permission to set the time was denied\n"));
        QCOMPARE(run.err,
                 QByteArray("The clock was not set: Permission to set the time was denied\n"));
        QCOMPARE(run.exitCode, ExitNotSet);
        QCOMPARE(service.setTimeCalls().size(), 1);
        const QByteArray line = readAll(box.folder() + QStringLiteral("/history.jsonl")).trimmed();
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        QCOMPARE(record.value(QLatin1String("outcome")).toString(), QLatin1String("failed"));
        QCOMPARE(record.value(QLatin1String("clock_set")), QJsonValue(false));
        QVERIFY2(std::abs(record.value(QLatin1String("offset_ms")).toDouble() - 30'000) <=
                     record.value(QLatin1String("uncertainty_ms")).toDouble(),
                 line.constData());
    }

    void setsClockThroughTimeService_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("activatable");
        QTest::addColumn<int>("answerDelayMs");
        QTest::newRow("server an hour behind") << qint64(-3600) << false << 0;
        QTest::newRow("server 3 s ahead") << qint64(3) << false << 0;
        QTest::newRow("service started on demand") << qint64(-20) << true << 0;
        // As when polkit asks for a password first: the wait is no part of the difference.
        QTest::newRow("service answers 3 s later") << qint64(100) << false << 3000;
    }
    // Without --dry-run the time service is asked to move the clock by the server's offset,
    // relative to the local clock and allowed to ask for a password.
    void setsClockThroughTimeService() {
        QFETCH(qint64, offset);
        QFETCH(bool, activatable);
        QFETCH(int, answerDelayMs);
        if (datedBeforeTheBuild(offset))
            QSKIP("the server's time is before the program's build day");
        MockTimeService::Parameters parameters;
        parameters.setTimeDelayMs = answerDelayMs;
        parameters.presence = activatable ? MockTimeService::Parameters::Presence::Activatable
                                          : MockTimeService::Parameters::Presence::Running;
        MockTimeService service(parameters);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server(serverOffBy(offset));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.setClockThrough(server, service.busAddress());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, ExitSynced);
        static const QRegularExpression SyncLine(
            QStringLiteral("^Sync Complete with (\\d+) seconds time difference\\n$"));
        const QRegularExpressionMatch match = SyncLine.match(QString::fromLatin1(run.out));
        QVERIFY2(match.hasMatch(), run.out.constData());
        // The difference is what the clock itself moved, and the stand-in moves nothing.
        QVERIFY2(match.captured(1).toLongLong() <= 1, run.out.constData());
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    " + run.out.chopped(1));

        const QList<MockTimeService::SetTimeCall> calls = service.setTimeCalls();
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.constFirst().relative);
        QVERIFY(calls.constFirst().interactive);
        // The clock goes to the middle of the reply's second: within half a second of the
        // server's clock, the moments spent on loopback aside.
        const qint64 errorUs = calls.constFirst().usecUtc - offset * 1'000'000;
        QVERIFY2(std::abs(errorUs) <= 600'000,
                 qPrintable(QStringLiteral("asked to move by %1 us for an offset of %2 s")
                                .arg(calls.constFirst().usecUtc)
                                .arg(offset)));
    }

    void refusedByTimeService_data() {
        QTest::addColumn<bool>("ntp");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("advice");
        QTest::newRow("automatic synchronisation on")
            << true << QString() << QString()
            << QByteArray("Automatic time synchronization is enabled")
            << QByteArray("\n\nThis system already keeps its clock in step by itself");
        QTest::newRow("not authorised")
            << false << "org.freedesktop.DBus.Error.AccessDenied"
            << "Permission to set the time was denied"
            << QByteArray("Permission to set the time was denied") << QByteArray();
        // What the service says is shown, never obeyed: it writes no line of its own into the
        // log and does nothing to the terminal.
        QTest::newRow("line ends and an escape in the reason")
            << false << "org.freedesktop.DBus.Error.AccessDenied"
            << "denied\r\n::Friday March 06 10:00:00 AM::\r\n    Sync Complete\x1b[2J"
            << QByteArray("denied\\x0d\\x0a::Friday March 06 10:00:00 AM::\\x0d\\x0a    Sync "
                          "Complete\\x1b[2J")
            << QByteArray();
    }
    // A refusal is no success: the line, the log and standard error all give the reason.
    void refusedByTimeService() {
        QFETCH(bool, ntp);
        QFETCH(QString, errorName);
        QFETCH(QString, errorMessage);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, advice);
        MockTimeService::Parameters parameters;
        parameters.ntp = ntp;
        parameters.errorName = errorName;
        parameters.errorMessage = errorMessage;
        MockTimeService service(parameters);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server(serverOffBy(30));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.setClockThrough(server, service.busAddress());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.out, "Sync Failed: " + reason + '\n');
        // The box, on standard error: the clock was not set, and why.
        if (advice.isEmpty()) {
            QCOMPARE(run.err, "The clock was not set: " + reason + '\n');
        } else {
            QVERIFY2(run.err.startsWith("The clock was not set: " + reason + advice),
                     run.err.constData());
            QVERIFY2(run.err.endsWith("timedatectl set-ntp false\n"), run.err.constData());
        }
        QCOMPARE(run.exitCode, ExitNotSet);
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    Sync Failed: " + reason);
        QCOMPARE(service.setTimeCalls().size(), 1);
    }

    // A run that asked the time service must end as cleanly as any other, however late the
    // bus's last message comes: many runs at once, with every Qt warning fatal, make a late
    // message during the program's teardown show.
    void endsCleanlyAfterAskingTheTimeService() {
        MockTimeService::Parameters parameters;
        parameters.ntp = true;
        MockTimeService service(parameters);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server(serverOffBy(30));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QProcessEnvironment env = box.environment(QStringLiteral("UTC"), service.busAddress());
        env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));

        constexpr int Runs = 24;
        std::vector<std::future<Run>> runs;
        for (int i = 0; i < Runs; ++i) {
            runs.push_back(std::async(std::launch::async,
                                      [&] { return box.syncAgainst(server, env, false); }));
        }
        // The server answers on this thread, so its events must flow while the runs go on.
        const auto allEnded = [&] {
            return std::all_of(runs.begin(), runs.end(), [](const std::future<Run>& run) {
                return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
        };
        QVERIFY(QTest::qWaitFor(allEnded, Runs * ChildLimitMs));
        for (std::future<Run>& pending : runs) {
            const Run run = pending.get();
            VERIFY_RUN_ENDED(run);
            QCOMPARE(run.exitCode, ExitNotSet);
            QCOMPARE(run.out,
                     QByteArray("Sync Failed: Automatic time synchronization is enabled\n"));
        }
    }

    // The real systemd-timedated, as a desktop that keeps its clock in step runs it: the
    // clock is not set, and the user is told why and what to do about it.
    void refusedByRealTimeServiceWithAutomaticTime() {
        RealTimeService service({/*automaticSync=*/true});
        if (service.unavailable())
            QSKIP(qPrintable(service.errorString()));
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server(serverOffBy(30));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.setClockThrough(server, service.busAddress());
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.out, QByteArray("Sync Failed: Automatic time synchronization is enabled\n"));
        QCOMPARE(run.exitCode, ExitNotSet);
        QVERIFY2(run.err.startsWith("The clock was not set: Automatic time synchronization is "
                                    "enabled\n\nThis system already keeps its clock in step by "
                                    "itself"),
                 run.err.constData());
        QVERIFY2(run.err.contains("switch off automatic time in the desktop's Date & Time "
                                  "settings, or run:\n\n    timedatectl set-ntp false\n"),
                 run.err.constData());
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"),
                         "    Sync Failed: Automatic time synchronization is enabled");
    }

    void noUsableTimeLeavesClockAlone_data() {
        QTest::addColumn<bool>("closeAtOnce");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("pieces"); // the reply in these pieces, if any
        QTest::addColumn<int>("pieceDelayMs");
        QTest::newRow("closed without a word") << true << QByteArray() << QList<int>() << 0;
        QTest::newRow("30 February")
            << false << replyWith("26-02-30", "10:00:00") << QList<int>() << 0;
        QTest::newRow("second 60")
            << false << replyWith("26-03-01", "23:59:60") << QList<int>() << 0;
        QTest::newRow("dated before this build")
            << false << replyWith("00-02-29", "10:00:00") << QList<int>() << 0;
        QTest::newRow("server says it is unhealthy")
            << false << replyAt(30).replace(" 00 0 0 ", " 00 0 1 ") << QList<int>() << 0;
        // A server that says its time is not to be used is heard wherever its reply is cut.
        QTest::newRow("unhealthy, cut at 24")
            << false << replyAt(100).replace(" 00 0 0 ", " 00 0 2 ") << QList<int>{24} << 300;
        QTest::newRow("unhealthy, a slow drip")
            << false << replyAt(100).replace(" 00 0 0 ", " 00 0 1 ") << QList<int>(40, 1) << 15;
    }
    void noUsableTimeLeavesClockAlone() {
        QFETCH(bool, closeAtOnce);
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, pieces);
        QFETCH(int, pieceDelayMs);
        MockTimeService service;
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer::Behaviour behaviour;
        behaviour.mode =
            closeAtOnce ? DaytimeServer::Mode::CloseAtOnce : DaytimeServer::Mode::Reply;
        behaviour.reply = reply;
        behaviour.pieces = pieces;
        behaviour.pieceDelayMs = pieceDelayMs;
        DaytimeServer server(behaviour);
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.setClockThrough(server, service.busAddress());
        VERIFY_RUN_ENDED(run);
        QVERIFY2(run.out.startsWith("Invalid Reply from Server: "), run.out.constData());
        QCOMPARE(run.exitCode, ExitNoUsableTime);
        QCOMPARE(service.setTimeCalls().size(), 0);
    }

    void centuryNotTakenFromLocalClock_data() {
        QTest::addColumn<QDateTime>("localStart");
        QTest::newRow("reset to the epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("1999") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 50), Qt::UTC);
        QTest::newRow("2077") << QDateTime(QDate(2077, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("past 2106") << QDateTime(QDate(2106, 2, 7), QTime(6, 28, 20), Qt::UTC);
    }
    // The clock being corrected may be decades off, and then its century is the wrong one
    // for the reply's two-digit year: a correct server's date is what the clock gets.
    void centuryNotTakenFromLocalClock() {
        QFETCH(QDateTime, localStart);
        const QString library = fakeTimeLibrary();
        if (library.isEmpty())
            QSKIP("libfaketime is not installed");
        MockTimeService service;
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server;
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());
        QProcessEnvironment env = box.environment(QStringLiteral("UTC"), service.busAddress());
        fakeWallClock(env, library, localStart);

        // The child's clock reads localStart when it starts, somewhere in the run: the
        // server's time is ahead of it by that much, the half second of the reply aside.
        const auto fitsRun = [&](const Run& run, qint64 movedMs) {
            return movedMs >= localStart.msecsTo(run.startedUtc) - 1000 &&
                   movedMs <= localStart.msecsTo(run.endedUtc) + 1000;
        };
        const Run query = box.run(syncArguments({server.address()}), env);
        VERIFY_RUN_ENDED(query);
        QCOMPARE(query.exitCode, ExitSynced);
        const QRegularExpressionMatch shown = QueryLine.match(QString::fromLatin1(query.out));
        QVERIFY2(shown.hasMatch(), query.out.constData());
        const qint64 shownMs = shown.captured(1).toLongLong() * 1000;
        QVERIFY2(fitsRun(query, localStart < query.startedUtc ? shownMs : -shownMs),
                 query.out.constData());

        const Run run = box.run(syncArguments({server.address()}, false), env);
        VERIFY_RUN_ENDED(run);
        QCOMPARE(run.exitCode, ExitSynced);
        const QList<MockTimeService::SetTimeCall> calls = service.setTimeCalls();
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.constFirst().relative);
        const qint64 movedMs = calls.constFirst().usecUtc / 1000;
        QVERIFY2(fitsRun(run, movedMs),
                 qPrintable(QStringLiteral("asked to move by %1 s, to %2")
                                .arg(movedMs / 1000)
                                .arg(localStart.addMSecs(movedMs).toString(Qt::ISODate))));
    }

    // A bus without the time service, and no right to set the clock directly (every child
    // runs without CAP_SYS_TIME): the run fails and says why.
    void noTimeServiceAndNoRightToSetClock() {
        MockTimeService::Parameters parameters;
        parameters.presence = MockTimeService::Parameters::Presence::Absent;
        MockTimeService service(parameters);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        DaytimeServer server(serverOffBy(30));
        QVERIFY(server.start());
        Sandbox box;
        QVERIFY(box.isValid());

        const Run run = box.setClockThrough(server, service.busAddress());
        VERIFY_RUN_ENDED(run);
        QVERIFY2(run.out.startsWith("Sync Failed: ") && run.out.size() > 14, run.out.constData());
        const QByteArray reason = run.out.mid(13).chopped(1);
        QCOMPARE(run.err, "The clock was not set: " + reason + '\n');
        QCOMPARE(run.exitCode, ExitNotSet);
        VERIFY_ONE_ENTRY(box.log(), run, QTimeZone("UTC"), "    Sync Failed: " + reason);
    }
#else
    void timeServiceCases() {
        QSKIP("the stand-in time service (quellmoor_mock_timedated) is not part of this build");
    }
#endif
};

QTEST_GUILESS_MAIN(TestE2eSync)
#include "tst_e2e_sync.moc"
