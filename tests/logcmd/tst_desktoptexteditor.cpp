/*
 * Runs DesktopTextEditor in a separate helper process and checks which stub program received the
 * file, or which reasons were printed. Each data row lists the files to lay out, the programs to
 * install and the path to open. The test writes these into a fresh temporary tree, starts the
 * helper with its XDG folders and PATH pointing there, and reads back the .argv file a stub leaves
 * at the root of the tree. init() has to build root_ first, because every path in the tree is
 * resolved through it.
 */
#include "platform/linux/DesktopTextEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
using Files = QMap<QString, QString>; // path under the test folder -> content

// Unquoted in a shell, the spaces would split this path, $HOME would be expanded and the semicolon
// would start a second command. Nothing here creates the file: the stubs only record the argument
// they are given.
const QString TrickyPath = QStringLiteral("/tmp/x/My Logs/it's $HOME; rm -rf ~/log.dat");

// A desktop entry that opens plain text with the program of that name.
QString entry(const QString& program, const QString& more = {},
              const QString& code = QStringLiteral("%f")) {
    // The three texts go in together, %1 in two places. entry("vi", "Terminal=true\n") gives
    // Exec=vi %f and a last line Terminal=true, so extra lines must bring their own line end.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%1 %3\n"
                          "MimeType=text/plain;\n%2")
        .arg(program, more, code);
}
QString defaults(const QString& ids) {
    return QStringLiteral("[Default Applications]\ntext/plain=%1\n").arg(ids);
}
const QString UserList = QStringLiteral("config/mimeapps.list");
// The index of the handlers by type that the desktop's tools keep beside the entries.
const QString DataCache = QStringLiteral("data/applications/mimeinfo.cache");
// GIO looks up the handlers of a type in this index, not by scanning the MimeType lines of the
// entries. A handler that is to be found without being the default must therefore be listed here,
// each ID ended by a semicolon.
QString cache(const QString& ids) {
    return QStringLiteral("[MIME Cache]\ntext/plain=%1\n").arg(ids);
}
QString installed(const QString& id) {
    return QStringLiteral("data/applications/") + id;
}

// Writes its arguments, each ended by a NUL, next to its folder; the rename makes the file
// appear only once it is complete. It runs with PATH holding only the test's programs, so
// it uses nothing but the shell and absolute paths.
constexpr char StubScript[] =
    "#!/bin/sh\n"
    "out=\"${0%/*}/../${0##*/}.argv\"\n"
    "printf '%s\\0' \"$@\" > \"$out.part\" && /bin/mv \"$out.part\" \"$out\"\n";
// The kernel cannot run a script whose interpreter is missing, so a program with this content is
// found on PATH but fails when it is started.
constexpr char BrokenScript[] = "#!/nonexistent/interpreter\n";

// The names and their order are compared as part of the error text, so a change to the editor list
// or its wording has to be repeated here.
const QString NoKnownEditor = QStringLiteral(
    "none of gnome-text-editor, gedit, kate, kwrite, mousepad, pluma, xed, featherpad, "
    "leafpad, geany was found on PATH");
} // namespace

// Every case runs the editor lookup in a helper process over a private set of XDG folders and
// a PATH of stub programs, so that nothing of this machine's own desktop takes part.
class TestDesktopTextEditor : public QObject {
    Q_OBJECT

private slots:
    void init();

    void opens_data();
    void opens();
    void failures_data();
    void failures();

private:
    // Takes relative paths only: QTemporaryDir returns an empty string for an absolute one. An
    // empty argument gives the root folder itself, which failures() uses.
    QString at(const QString& relative) const { return root_->filePath(relative); }
    void write(const QString& relative, const QByteArray& content,
               QFileDevice::Permissions permissions = {});
    void writeFiles(const Files& files);
    void installPrograms(const QStringList& names);
    void installBroken(const QString& name);
    // exitCode is -1 when the helper crashed, did not start or ran out of time, a value no normal
    // exit can give on Linux.
    struct Run {
        int exitCode;
        QString output;
    };
    Run openInHelper(const QString& path, const QString& ranFile = {});
    QByteArray argvOf(const QString& program) const;

    std::unique_ptr<QTemporaryDir> root_;
};

// Qt Test calls this before each data row. The new tree replaces the old one, which is deleted
// with its .argv files, so a result of an earlier row cannot pass for one of the next.
void TestDesktopTextEditor::init() {
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    for (const char* folder :
         {"config", "etc-xdg", "data/applications", "share/applications", "bin", "home", "work"})
        QVERIFY(QDir().mkpath(at(QString::fromLatin1(folder))));
}

// Creates the parent folders as needed. The file is closed on return, which matters for the stubs:
// Linux refuses to execute a file that is still open for writing.
void TestDesktopTextEditor::write(const QString& relative, const QByteArray& content,
                                  QFileDevice::Permissions permissions) {
    const QString path = at(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(content), content.size());
    // Empty permissions mean that the mode the file was created with stays.
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

void TestDesktopTextEditor::writeFiles(const Files& files) {
    for (auto it = files.begin(); it != files.end(); ++it)
        write(it.key(), it.value().toUtf8());
}

// All programs share one script, which names its output after the path it was started by:
// <root>/bin/kate writes <root>/bin/../kate.argv, that is kate.argv in the root folder.
void TestDesktopTextEditor::installPrograms(const QStringList& names) {
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    for (const QString& name : names)
        write(QStringLiteral("bin/") + name, StubScript, executable);
}

void TestDesktopTextEditor::installBroken(const QString& name) {
    write(QStringLiteral("bin/") + name, BrokenScript,
          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

TestDesktopTextEditor::Run TestDesktopTextEditor::openInHelper(const QString& path,
                                                               const QString& ranFile) {
    // Starts empty instead of as a copy of this process's environment, so the helper sees just the
    // variables inserted below.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), at(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
    // The system-wide folders need values too: when they are unset, the XDG rules fall back to
    // /etc/xdg and /usr/share, which would bring in the machine's own handlers.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), at(QStringLiteral("etc-xdg")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), at(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), at(QStringLiteral("share")));
    environment.insert(QStringLiteral("PATH"), at(QStringLiteral("bin")));
    // No session bus: GIO would otherwise start handlers that declare D-Bus activation there.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.setWorkingDirectory(at(QStringLiteral("work")));
    helper.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{path};
    // The second argument makes the helper wait for that file and then look for leftover children.
    // Without it, the helper exits as soon as the editor call returns.
    if (!ranFile.isEmpty())
        arguments << ranFile;
    helper.start(QStringLiteral(QUELLMOOR_OPEN_HELPER), arguments);
    // A minute is longer than the helper's own waits of 20 and 3 seconds, so an editor that never
    // runs is reported by the helper's exit code 2 and its text, not by this timeout.
    if (!helper.waitForFinished(60000))
        return {-1, QStringLiteral("the helper did not finish")};
    return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
            QString::fromUtf8(helper.readAll()).trimmed()};
}

// A missing file reads as an empty array. A stub started without arguments would still leave one
// NUL, as printf uses its format once even then.
QByteArray TestDesktopTextEditor::argvOf(const QString& program) const {
    QFile file(at(program + QStringLiteral(".argv")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDesktopTextEditor::opens_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("editor");   // the program that must receive the file
    QTest::addColumn<QString>("received"); // its one argument; relative: in the helper's folder

    const Files stub = {{UserList, defaults("stub-editor.desktop")},
                        {installed("stub-editor.desktop"), entry("stub-editor")}};
    const QStringList stubOnly = {"stub-editor"};
    const QString folder = QDir::tempPath();
    // For these rows the path is both the input and the expected argument, so it must arrive
    // unchanged.
    const auto viaHandler = [&](const char* name, const QString& path) {
        QTest::newRow(name) << stub << stubOnly << path << "stub-editor" << path;
    };
    viaHandler("spaces, quote, $ and ;", TrickyPath);
    viaHandler("quotes and backslashes", folder + "/a \"b\" \\c `id` (d) | e & f > g/log.dat");
    viaHandler("newline and tab", folder + "/line\nbreak\ttab/log.dat");
    // The codes in the path must stay literal text; only the %f of the Exec line may be replaced.
    viaHandler("field codes in the path", folder + "/100%f %U %%/log.dat");
    viaHandler("not ASCII", folder + QString::fromUtf8("/Jörg’s Ünïcode/log.dat"));
    // A relative path: opens() expects it as <root>/work/-rf log.dat, whose leading slash keeps an
    // editor from reading it as an option.
    QTest::newRow("leading dash") << stub << stubOnly << "-rf log.dat"
                                  << "stub-editor"
                                  << "-rf log.dat";

    QTest::newRow("handler taking URIs")
        << Files{{UserList, defaults("uri-editor.desktop")},
                 {installed("uri-editor.desktop"), entry("uri-editor", {}, "--new-window %U")}}
        << QStringList{"uri-editor"} << TrickyPath << "uri-editor" << TrickyPath;
    // The index names a.desktop first, so b can only win through the user's default.
    QTest::newRow("default before another handler")
        << Files{{UserList, defaults("b.desktop")},
                 {installed("a.desktop"), entry("a")},
                 {installed("b.desktop"), entry("b")},
                 {DataCache, cache("a.desktop;b.desktop;")}}
        << QStringList{"a", "b"} << TrickyPath << "b" << TrickyPath;
    // xed is a known editor and is installed as well, which shows that a registered handler goes
    // before the known editors.
    QTest::newRow("a handler without a default")
        << Files{{installed("a.desktop"), entry("a")}, {DataCache, cache("a.desktop;")}}
        << QStringList{"a", "xed"} << TrickyPath << "a" << TrickyPath;
    // vi is installed, so the Terminal key alone rules it out, not a missing program. With no
    // other handler, the choice falls to the known editor mousepad.
    QTest::newRow("terminal handler passed over, even with a terminal")
        << Files{{UserList, defaults("vi.desktop")},
                 {installed("vi.desktop"), entry("vi", "Terminal=true\n")}}
        << QStringList{"vi", "xterm", "x-terminal-emulator", "mousepad"} << TrickyPath << "mousepad"
        << TrickyPath;
    QTest::newRow("terminal handler passed over for the next handler")
        << Files{{UserList, defaults("vi.desktop")},
                 {installed("vi.desktop"), entry("vi", "Terminal=true\n")},
                 {installed("a.desktop"), entry("a")},
                 {DataCache, cache("vi.desktop;a.desktop;")}}
        << QStringList{"vi", "xterm", "a"} << TrickyPath << "a" << TrickyPath;
    QTest::newRow("known editor, shell characters")
        << Files{} << QStringList{"xed"} << TrickyPath << "xed" << TrickyPath;
    QTest::newRow("known editor, leading dash") << Files{} << QStringList{"xed"} << "--help"
                                                << "xed"
                                                << "--help";
    // Installed as kate, gedit, yet gedit is expected: the editor's own order decides.
    QTest::newRow("known editors in order")
        << Files{} << QStringList{"kate", "gedit"} << TrickyPath << "gedit" << TrickyPath;
}

void TestDesktopTextEditor::opens() {
    QFETCH(Files, files);
    QFETCH(QStringList, programs);
    QFETCH(QString, path);
    QFETCH(QString, editor);
    QFETCH(QString, received);
    if (!QDir::isAbsolutePath(received))
        received = at(QStringLiteral("work/") + received);
    writeFiles(files);
    installPrograms(programs);

    // The helper also fails when the editor is left behind as its child.
    const Run run = openInHelper(path, at(editor + QStringLiteral(".argv")));

    // Exit code 0 also means that the helper has seen the .argv file, which the stub renames into
    // place when complete, so it can be read right away.
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // Each argument ends in a NUL, so one argument p is stored as "p\0" and splits into p and an
    // empty rest.
    QList<QByteArray> argv = argvOf(editor).split('\0');
    QCOMPARE(argv.takeLast(), QByteArray()); // after the last NUL
    if (editor == u"uri-editor") {
        QCOMPARE(argv.size(), 2);
        QCOMPARE(argv.takeFirst(), QByteArray("--new-window"));
        // A file: URI or the path itself, both name the one file.
        const QByteArray file = argv.first();
        QCOMPARE(file.startsWith("file:") ? QUrl::fromEncoded(file).toLocalFile()
                                          : QString::fromUtf8(file),
                 received);
    } else {
        // Comparing the whole list also catches a path split at its spaces, which would arrive as
        // several arguments.
        QCOMPARE(argv, QList<QByteArray>{received.toUtf8()});
    }
}

void TestDesktopTextEditor::failures_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("reasons"); // each must be in the text

    QTest::newRow("nothing at all")
        << Files{} << QStringList{} << TrickyPath
        << QStringList{"no application is set to open plain text files", NoKnownEditor};
    // The entry is valid but its program is not in bin, and the text must be the same as with no
    // handler at all.
    QTest::newRow("handler's program missing")
        << Files{{UserList, defaults("gone.desktop")}, {installed("gone.desktop"), entry("gone")}}
        << QStringList{} << TrickyPath
        << QStringList{"no application is set to open plain text files", NoKnownEditor};
    // The program list is empty because failures() installs the broken xed itself when it meets
    // this row's name; rename both together.
    QTest::newRow("known editor cannot start")
        << Files{} << QStringList{} << TrickyPath << QStringList{"xed could not be started"};
    QTest::newRow("only a terminal handler")
        << Files{{UserList, defaults("vi.desktop")},
                 {installed("vi.desktop"), entry("vi", "Terminal=true\n")}}
        << QStringList{"vi", "xterm"} << TrickyPath
        << QStringList{"vi.desktop needs a terminal", NoKnownEditor};
    // Counted from data/applications, ../../evil.desktop leads to the entry in the root folder.
    // Its program is installed, so following the ID would start the stub.
    QTest::newRow("ID with a slash refused")
        << Files{{"evil.desktop", entry("stub-editor")}, {UserList, defaults("../../evil.desktop")}}
        << QStringList{"stub-editor"} << TrickyPath
        << QStringList{"no application is set to open plain text files"};
    // The handler is complete, so the empty path is the one cause of failure. The helper still
    // receives it as an argument and does not exit with its usage code 64.
    QTest::newRow("empty path") << Files{{UserList, defaults("a.desktop")},
                                         {installed("a.desktop"), entry("a")}}
                                << QStringList{"a"} << QString()
                                << QStringList{"no file was named"};
}

void TestDesktopTextEditor::failures() {
    QFETCH(Files, files);
    QFETCH(QStringList, programs);
    QFETCH(QString, path);
    QFETCH(QStringList, reasons);
    writeFiles(files);
    installPrograms(programs);
    if (QTest::currentDataTag() == QLatin1String("known editor cannot start"))
        installBroken(QStringLiteral("xed"));

    const Run run = openInHelper(path);

    // Exactly 1, the helper's code for a file that was not opened; a crash or a timeout gives -1
    // and does not pass.
    QCOMPARE(run.exitCode, 1);
    for (const QString& reason : reasons)
        QVERIFY2(run.output.contains(reason), qPrintable(run.output));
    const QStringList started = QDir(at({})).entryList({QStringLiteral("*.argv")});
    QVERIFY2(started.isEmpty(), qPrintable(started.join(u' ')));
}

QTEST_GUILESS_MAIN(TestDesktopTextEditor)
#include "tst_desktoptexteditor.moc"
