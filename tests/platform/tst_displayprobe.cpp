/*
 * Checks whether a probe can tell, without starting a Qt GUI, which platform plugins exist and
 * whether a Wayland or X11 display can be reached. Each connection test arranges the environment
 * variables and, where needed, a Unix socket in a temporary folder, then puts the question through
 * ask(). That helper redirects standard error to a file around the call, so a test can check the
 * answer and also that the client libraries printed nothing. Environment and standard error belong
 * to the whole process, so the order of these steps matters.
 */
#include "base/QtTextBridge.h"
#include "platform/linux/ClientLibraryDisplayProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace base = quellmoor::base;

using namespace quellmoor::platform;

using WindowSystem = DisplayProbe::WindowSystem;

namespace {
// A Unix socket at the path; listening, or left behind by a listener that has gone. -1 when
// it cannot be made; a listening one stays open until closed.
int unixSocketAt(const QString& path, bool listening) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero byte as well: with a sun_path of 108 bytes, as on
    // Linux, 107 characters fit and 108 are turned down.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    // Copies no closing zero; the address was zeroed when it was declared, and the length check
    // leaves at least one of those bytes in place.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // bind() is what creates the file at the path. Without the listen() after it, the file exists
    // but connections to it are refused.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listening && listen(fd, 4) != 0)) {
        close(fd);
        return -1;
    }
    if (listening)
        return fd;
    // Closing does not remove the file, and that is the point: the path stays, as after a crashed
    // server. The 0 returned means made, with nothing for the caller to close.
    close(fd);
    return 0;
}

// The probe's answer, and what was written to standard error meanwhile.
struct Answer {
    bool connected = false;
    QByteArray said;
};

Answer ask(WindowSystem system, const QString& scratch) {
    const QString path = scratch + QStringLiteral("/stderr");
    // Empties the buffer first, so that text written before the question does not end up in the
    // file and get blamed on the probe.
    std::fflush(stderr);
    const int capture =
        open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Keeps the real standard error under another number, since the dup2() that follows closes
    // descriptor 2. Redirecting the descriptor itself also catches what C libraries write without
    // going through Qt's message handler.
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    Answer answer;
    answer.connected = ClientLibraryDisplayProbe().canConnect(system);
    // Has to come before descriptor 2 is put back; otherwise text still in the buffer would go to
    // the real standard error and be missing from the answer.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(capture);
    QFile said(path);
    if (said.open(QIODevice::ReadOnly))
        answer.said = said.readAll();
    return answer;
}

// Sets or unsets the variables for one test and puts them back afterwards.
class Variables {
public:
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }
    ~Variables() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void remember(const char* name) {
        // An unset variable is stored as nullopt, which keeps it distinct from one that is set but
        // empty; qgetenv() alone returns an empty array for both.
        saved_.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
    // Holds the name pointers and not copies of the names, so the names have to outlive this
    // object, as string literals do.
    QList<std::pair<const char*, std::optional<QByteArray>>> saved_;
};
} // namespace

// The probe against real sockets, through the real client libraries: it answers as Qt's
// platform plugins would find the display, and says nothing itself.
class TestDisplayProbe : public QObject {
    Q_OBJECT
private slots:
    // The plugins Qt would find, by their keys, each once: those of Qt's own folder and of a
    // folder the user names for platform plugins.
    void qtPlatformPlugins() {
        const QString qtFolder =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
        QTemporaryDir named;
        // The same plugin now lies in two folders, Qt's own and the named one. The count of 1 for
        // "minimal" below therefore shows that duplicates are merged, and not just that the plugin
        // was found.
        QVERIFY(QFile::copy(qtFolder + QStringLiteral("/libqminimal.so"),
                            named.filePath(QStringLiteral("libqminimal.so"))));
        const QByteArray saved = qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QFile::encodeName(named.path()));
        const QStringList plugins =
            base::qtTextList(ClientLibraryDisplayProbe().qtPlatformPlugins());
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", saved);
        for (const char* key : {"xcb", "offscreen", "minimal"})
            QVERIFY2(plugins.contains(QLatin1StringView(key)), qPrintable(plugins.join(u' ')));
        QCOMPARE(plugins.count(QStringLiteral("minimal")), 1);
        QVERIFY(!plugins.contains(QStringLiteral("bogus")));
    }

    void wayland_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("connected");
        QTest::newRow("listening, by name in the runtime folder") << "listening" << true;
        QTest::newRow("listening, by absolute path") << "absolute" << true;
        QTest::newRow("left behind by a compositor that has gone") << "stale" << false;
        QTest::newRow("no such socket") << "missing" << false;
        QTest::newRow("no runtime folder") << "no runtime" << false;
        QTest::newRow("a socket handed over by the compositor") << "handed over" << true;
    }
    void wayland() {
        QFETCH(QString, setup);
        QFETCH(bool, connected);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString socketPath = runtime.filePath(QStringLiteral("wayland-test"));
        // "no runtime" gets a listening socket too, so that its failure can only come from the
        // missing folder variable and not from a missing server.
        const bool listening = setup == QLatin1String("listening") ||
                               setup == QLatin1String("absolute") ||
                               setup == QLatin1String("no runtime");
        const int server =
            setup == QLatin1String("missing") || setup == QLatin1String("handed over")
                ? 0
                : unixSocketAt(socketPath, listening);
        QVERIFY(server >= 0);
        Variables variables;
        variables.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        variables.set("WAYLAND_DISPLAY", setup == QLatin1String("absolute")
                                             ? QFile::encodeName(socketPath)
                                             : QByteArray("wayland-test"));
        // libwayland looks at this variable before the display name, so one inherited from the
        // session running the tests would decide the answer.
        variables.unset("WAYLAND_SOCKET");
        if (setup == QLatin1String("no runtime"))
            variables.unset("XDG_RUNTIME_DIR");
        // No socket is made at the path in this case, so the yes expected here cannot come from a
        // connection by name. libwayland would take the descriptor over and unset the variable
        // when connecting, which is why the variable is checked again at the end.
        if (setup == QLatin1String("handed over"))
            variables.set("WAYLAND_SOCKET", "9");

        // Nobody accepts the connection on the server's side; a listening socket completes
        // connect() from its queue, which is enough for the probe to answer yes.
        const Answer answer = ask(WindowSystem::Wayland, runtime.path());
        // Closed before the comparisons, because a failed QCOMPARE returns from the function at
        // once. Only a listening socket gives a number above 0 here.
        if (server > 0)
            close(server);

        QCOMPARE(answer.connected, connected);
        QCOMPARE(answer.said, QByteArray());
        // Qt still needs the handed-over socket after the question.
        if (setup == QLatin1String("handed over"))
            QCOMPARE(qgetenv("WAYLAND_SOCKET"), QByteArray("9"));
    }

    void x11NotReachable_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("DISPLAY unset") << QByteArray();
        QTest::newRow("no server on that display") << unusedDisplay();
        QTest::newRow("not a display name") << QByteArray("nonsense");
    }
    void x11NotReachable() {
        QFETCH(QByteArray, display);
        // A lone colon is what unusedDisplay() returns when it finds no free number; the test then
        // fails here instead of asking about a display that may exist.
        QVERIFY(display != ":");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        Variables variables;
        if (display.isEmpty())
            variables.unset("DISPLAY");
        else
            variables.set("DISPLAY", display);

        const Answer answer = ask(WindowSystem::X11, scratch.path());

        QVERIFY(!answer.connected);
        QCOMPARE(answer.said, QByteArray());
    }

private:
    // An X display number that no server on this machine listens on.
    static QByteArray unusedDisplay() {
        QFile sockets(QStringLiteral("/proc/net/unix"));
        // If the list cannot be read it counts as empty, and only the check for a socket file
        // remains.
        const QByteArray listening =
            sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
        for (int number = 4200; number < 4300; ++number) {
            const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
            // X servers may listen on a socket file or on an abstract socket, which the list shows
            // with a leading @, so both must be absent. For 4200 that means no file
            // /tmp/.X11-unix/X4200 and no matching entry, and the result is ":4200". The line end
            // in the search keeps X4200 from matching a longer number such as X42001.
            if (!QFileInfo::exists(QFile::decodeName(path)) &&
                !listening.contains("@" + path + '\n'))
                return ':' + QByteArray::number(number);
        }
        return ":";
    }
};

QTEST_GUILESS_MAIN(TestDisplayProbe)
#include "tst_displayprobe.moc"
