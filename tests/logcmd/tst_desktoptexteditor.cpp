#include "platform/linux/DesktopTextEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Files = QMap<QString, QString>; // path under the test folder -> content

const QString TrickyPath = QStringLiteral("/tmp/x/My Logs/it's $HOME; rm -rf ~/log.dat");

QString entry(const QString& program, const QString& more = {}) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%1 %f\n%2")
        .arg(program, more);
}
QString group(const QString& name, const QString& ids) {
    return QStringLiteral("[%1]\ntext/plain=%2\n").arg(name, ids);
}
QString defaults(const QString& ids) {
    return group(QStringLiteral("Default Applications"), ids);
}
QString added(const QString& ids) {
    return group(QStringLiteral("Added Associations"), ids);
}
QString removed(const QString& ids) {
    return group(QStringLiteral("Removed Associations"), ids);
}
QString cache(const QString& ids) {
    return group(QStringLiteral("MIME Cache"), ids);
}

// Writes its arguments, each ended by a NUL, next to its folder; the rename makes the file
// appear only once it is complete.
constexpr char StubScript[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/../$(basename \"$0\").argv\"\n"
    "printf '%s\\0' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
constexpr char BrokenScript[] = "#!/nonexistent/interpreter\n";
} // namespace

class TestDesktopTextEditor : public QObject {
    Q_OBJECT

private slots:
    void init();

    void expandExec_data();
    void expandExec();

    void chooses_data();
    void chooses();
    void commandOfTheHandler();
    void userFoldersDefaultToHome_data();
    void userFoldersDefaultToHome();

    void launches_data();
    void launches();
    void startFailureFallsThrough();
    void failures_data();
    void failures();

private:
    QString at(const QString& relative) const { return root_->filePath(relative); }
    void write(const QString& relative, const QByteArray& content,
               QFileDevice::Permissions permissions = {});
    void writeFiles(const Files& files);
    void installPrograms(const QStringList& names);
    QProcessEnvironment environment(const QString& desktops = {}) const;
    QByteArray argvOf(const QString& program) const;

    std::unique_ptr<QTemporaryDir> root_;
};

void TestDesktopTextEditor::init() {
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    // The machine's own lists and entries must never take part, so every folder exists, empty.
    for (const char* folder :
         {"config", "etc-xdg", "data/applications", "share/applications", "bin", "home"})
        QVERIFY(QDir().mkpath(at(QString::fromLatin1(folder))));
}

void TestDesktopTextEditor::write(const QString& relative, const QByteArray& content,
                                  QFileDevice::Permissions permissions) {
    const QString path = at(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(content), content.size());
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

void TestDesktopTextEditor::writeFiles(const Files& files) {
    for (auto it = files.begin(); it != files.end(); ++it)
        write(it.key(), it.value().toUtf8());
}

void TestDesktopTextEditor::installPrograms(const QStringList& names) {
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    for (const QString& name : names)
        write(QStringLiteral("bin/") + name, StubScript, executable);
}

QProcessEnvironment TestDesktopTextEditor::environment(const QString& desktops) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), at(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), at(QStringLiteral("etc-xdg")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), at(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), at(QStringLiteral("share")));
    environment.insert(QStringLiteral("PATH"), at(QStringLiteral("bin")));
    if (!desktops.isEmpty())
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktops);
    return environment;
}

QByteArray TestDesktopTextEditor::argvOf(const QString& program) const {
    QFile file(at(program + QStringLiteral(".argv")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDesktopTextEditor::expandExec_data() {
    QTest::addColumn<QString>("exec"); // as written in the desktop file
    QTest::addColumn<QStringList>("arguments");
    const QString p = TrickyPath;

    QTest::newRow("plain %f") << "editor %f" << QStringList{"editor", p};
    QTest::newRow("quoted program") << "\"my editor\" %f" << QStringList{"my editor", p};
    QTest::newRow("quoted arg") << "editor \"quoted arg\" %f"
                                << QStringList{"editor", "quoted arg", p};
    QTest::newRow("option and %U")
        << "editor --new-window %U" << QStringList{"editor", "--new-window", p};
    QTest::newRow("%F then more") << "editor %F --line 1"
                                  << QStringList{"editor", p, "--line", "1"};
    QTest::newRow("%u") << "editor %u" << QStringList{"editor", p};
    QTest::newRow("no field code") << "editor -n" << QStringList{"editor", "-n", p};
    QTest::newRow("single quotes") << "sh -c 'exec editor \"$1\"' sh %f"
                                   << QStringList{"sh", "-c", "exec editor \"$1\"", "sh", p};
    QTest::newRow("no code inside quotes")
        << "sh -c \"editor %f\"" << QStringList{"sh", "-c", "editor %f", p};
    QTest::newRow("escaped quote")
        << R"(editor "say \\"hi\\"" %f)" << QStringList{"editor", "say \"hi\"", p};
    QTest::newRow("escaped dollar")
        << R"(editor "\\$HOME" %f)" << QStringList{"editor", "$HOME", p};
    QTest::newRow("escaped backtick")
        << R"(editor "\\`id\\`" %f)" << QStringList{"editor", "`id`", p};
    QTest::newRow("literal backslash")
        << R"(editor "back\\\\slash" %f)" << QStringList{"editor", "back\\slash", p};
    QTest::newRow("\\s is a space") << R"(editor\s%f)" << QStringList{"editor", p};
    QTest::newRow("%%") << "editor --width=100%% %f" << QStringList{"editor", "--width=100%", p};
    QTest::newRow("code inside an argument")
        << "editor --file=%f" << QStringList{"editor", "--file=" + p};
    QTest::newRow("%i %c %k dropped") << "editor %i %c %k %f" << QStringList{"editor", p};
    QTest::newRow("deprecated dropped")
        << "editor %d %D %n %N %v %m %f" << QStringList{"editor", p};
    QTest::newRow("one file only") << "editor %f %U" << QStringList{"editor", p};
    QTest::newRow("empty quoted argument") << "editor \"\" %f" << QStringList{"editor", "", p};
    QTest::newRow("runs of spaces") << "  editor \t  %f  " << QStringList{"editor", p};

    QTest::newRow("unclosed quote") << "editor \"%f" << QStringList{};
    QTest::newRow("unclosed single quote") << "editor '%f" << QStringList{};
    QTest::newRow("trailing backslash") << R"(editor %f \\)" << QStringList{};
    QTest::newRow("empty") << "   " << QStringList{};
    QTest::newRow("file as program") << "%f" << QStringList{};
}

void TestDesktopTextEditor::expandExec() {
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);

    const DesktopEntryExec::Expanded expanded =
        DesktopEntryExec::expand(DesktopEntryExec::unescapeValue(exec), TrickyPath);

    QCOMPARE(expanded.arguments, arguments);
    QCOMPARE(expanded.error.isEmpty(), !arguments.isEmpty());
}

void TestDesktopTextEditor::chooses_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("desktops");
    QTest::addColumn<QString>("chosen"); // program's name, empty for none

    const QString userList = QStringLiteral("config/mimeapps.list");
    const QString systemList = QStringLiteral("etc-xdg/mimeapps.list");
    const QString dataHomeList = QStringLiteral("data/applications/mimeapps.list");
    const QString dataList = QStringLiteral("share/applications/mimeapps.list");
    const QString dataCache = QStringLiteral("share/applications/mimeinfo.cache");
    const Files entries = {{"share/applications/a.desktop", entry("a")},
                           {"share/applications/b.desktop", entry("b")},
                           {"share/applications/c.desktop", entry("c")}};
    const QStringList abc = {"a", "b", "c"};
    const auto with = [&entries](const Files& more) {
        Files files = entries;
        files.insert(more);
        return files;
    };

    QTest::newRow("user default") << with({{userList, defaults("a.desktop")}}) << abc << ""
                                  << "a";
    QTest::newRow("desktop's own list first")
        << with({{"config/gnome-mimeapps.list", defaults("b.desktop")},
                 {userList, defaults("a.desktop")}})
        << abc << "GNOME"
        << "b";
    QTest::newRow("first desktop name first")
        << with({{"config/ubuntu-mimeapps.list", defaults("c.desktop")},
                 {"config/gnome-mimeapps.list", defaults("b.desktop")},
                 {userList, defaults("a.desktop")}})
        << abc << "ubuntu:GNOME"
        << "c";
    QTest::newRow("other desktop's list ignored")
        << with({{"config/gnome-mimeapps.list", defaults("b.desktop")},
                 {userList, defaults("a.desktop")}})
        << abc << "KDE"
        << "a";
    QTest::newRow("user before system")
        << with({{userList, defaults("a.desktop")}, {systemList, defaults("b.desktop")}}) << abc
        << ""
        << "a";
    QTest::newRow("system config before data")
        << with({{systemList, defaults("b.desktop")}, {dataList, defaults("a.desktop")}}) << abc
        << ""
        << "b";
    QTest::newRow("data home before data dirs")
        << with({{dataHomeList, defaults("a.desktop")}, {dataList, defaults("b.desktop")}}) << abc
        << ""
        << "a";
    QTest::newRow("uninstalled default skipped")
        << with({{userList, defaults("gone.desktop;b.desktop;")}}) << abc << ""
        << "b";
    QTest::newRow("any default before added")
        << with({{userList, added("a.desktop")}, {dataList, defaults("b.desktop")}}) << abc << ""
        << "b";
    QTest::newRow("added before cache")
        << with({{userList, added("a.desktop")}, {dataCache, cache("b.desktop")}}) << abc << ""
        << "a";
    QTest::newRow("cache alone") << with({{dataCache, cache("b.desktop;a.desktop")}}) << abc << ""
                                 << "b";
    QTest::newRow("removed hides cache")
        << with({{userList, removed("b.desktop")}, {dataCache, cache("b.desktop;c.desktop")}})
        << abc << ""
        << "c";
    QTest::newRow("removed in the same folder")
        << with({{dataList, removed("b.desktop")}, {dataCache, cache("b.desktop;c.desktop")}})
        << abc << ""
        << "c";
    QTest::newRow("removed hides added below")
        << with({{userList, removed("a.desktop")}, {systemList, added("a.desktop;c.desktop")}})
        << abc << ""
        << "c";
    QTest::newRow("removal leaves a default")
        << with({{userList, defaults("a.desktop") + removed("a.desktop")},
                 {dataCache, cache("b.desktop")}})
        << abc << ""
        << "a";
    QTest::newRow("hidden skipped")
        << with({{"share/applications/h.desktop", entry("h", "Hidden=true\n")},
                 {userList, defaults("h.desktop;b.desktop")}})
        << QStringList{"h", "b"} << ""
        << "b";
    QTest::newRow("TryExec missing skipped")
        << with({{"share/applications/t.desktop", entry("t", "TryExec=not-installed\n")},
                 {userList, defaults("t.desktop;b.desktop")}})
        << QStringList{"t", "b"} << ""
        << "b";
    QTest::newRow("TryExec found")
        << with({{"share/applications/t.desktop", entry("t", "TryExec=t\n")},
                 {userList, defaults("t.desktop;b.desktop")}})
        << QStringList{"t", "b"} << ""
        << "t";
    QTest::newRow("terminal program skipped")
        << with({{"share/applications/v.desktop", entry("v", "Terminal=true\n")},
                 {userList, defaults("v.desktop;b.desktop")}})
        << QStringList{"v", "b"} << ""
        << "b";
    QTest::newRow("link entry skipped")
        << with({{"share/applications/l.desktop",
                  "[Desktop Entry]\nType=Link\nURL=file:///\nExec=l %f\n"},
                 {userList, defaults("l.desktop;b.desktop")}})
        << QStringList{"l", "b"} << ""
        << "b";
    QTest::newRow("Exec of another group ignored")
        << with({{"share/applications/g.desktop",
                  "[Desktop Entry]\nType=Application\n[Desktop Action new]\nExec=g %f\n"},
                 {userList, defaults("g.desktop;b.desktop")}})
        << QStringList{"g", "b"} << ""
        << "b";
    QTest::newRow("program missing skipped") << with({{"share/applications/m.desktop", entry("m")},
                                                      {userList, defaults("m.desktop;b.desktop")}})
                                             << abc << ""
                                             << "b";
    QTest::newRow("ID of a subfolder")
        << with({{"data/applications/vendor/sub.desktop", entry("s")},
                 {userList, defaults("vendor-sub.desktop")}})
        << QStringList{"s"} << ""
        << "s";
    QTest::newRow("data home entry first")
        << with({{"data/applications/b.desktop", entry("c")}, {userList, defaults("b.desktop")}})
        << abc << ""
        << "c";
    QTest::newRow("known editor without handler") << Files{} << QStringList{"kate", "gedit"} << ""
                                                  << "gedit";
    QTest::newRow("handler before known editor")
        << with({{userList, defaults("a.desktop")}}) << QStringList{"geany", "a"} << ""
        << "a";
    QTest::newRow("nothing") << entries << QStringList{} << ""
                             << "";
    QTest::newRow("ID with a slash refused")
        << Files{{"evil.desktop", entry("a")}, {userList, defaults("../../evil.desktop")}} << abc
        << ""
        << "";
    QTest::newRow("ID climbing folders refused")
        << Files{{"evil.desktop", entry("a")}, {userList, defaults("..-..-evil.desktop")}} << abc
        << ""
        << "";
}

void TestDesktopTextEditor::chooses() {
    QFETCH(Files, files);
    QFETCH(QStringList, programs);
    QFETCH(QString, desktops);
    QFETCH(QString, chosen);
    writeFiles(files);
    installPrograms(programs);

    const auto candidates = DesktopTextEditor(environment(desktops)).candidatesFor(TrickyPath);

    const QString first = candidates.commands.isEmpty()
                              ? QString()
                              : QFileInfo(candidates.commands.first().program).fileName();
    QCOMPARE(first, chosen);
}

void TestDesktopTextEditor::commandOfTheHandler() {
    writeFiles({{"config/mimeapps.list", defaults("ed.desktop")},
                {"share/applications/ed.desktop",
                 "[Desktop Entry]\nType=Application\nExec=ed --new-window %U\nIcon=ed\n"}});
    installPrograms({"ed", "mousepad"});

    const auto candidates = DesktopTextEditor(environment()).candidatesFor(TrickyPath);

    const QList<EditorCommand> expected = {
        {at("bin/ed"), {"--new-window", TrickyPath}},
        {at("bin/mousepad"), {TrickyPath}},
    };
    QCOMPARE(candidates.commands.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(QFileInfo(candidates.commands[i].program).canonicalFilePath(),
                 QFileInfo(expected[i].program).canonicalFilePath());
        QCOMPARE(candidates.commands[i].arguments, expected[i].arguments);
    }
}

void TestDesktopTextEditor::userFoldersDefaultToHome_data() {
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("dataHome");
    QTest::newRow("unset") << QString() << QString();
    QTest::newRow("relative, so ignored") << "config"
                                          << "data";
}

void TestDesktopTextEditor::userFoldersDefaultToHome() {
    QFETCH(QString, configHome);
    QFETCH(QString, dataHome);
    writeFiles({{"home/.config/mimeapps.list", defaults("a.desktop")},
                {"home/.local/share/applications/a.desktop", entry("a")},
                {"config/mimeapps.list", defaults("b.desktop")},
                {"data/applications/b.desktop", entry("b")}});
    installPrograms({"a", "b"});
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    if (!configHome.isNull()) {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    }

    const auto candidates = DesktopTextEditor(env).candidatesFor(TrickyPath);

    QVERIFY(!candidates.commands.isEmpty());
    QCOMPARE(QFileInfo(candidates.commands.first().program).fileName(), QStringLiteral("a"));
}

void TestDesktopTextEditor::launches_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("received");
    QTest::addColumn<bool>("viaHandler");

    const QString folder = QDir::tempPath();
    QTest::newRow("spaces and shell characters") << TrickyPath << TrickyPath << true;
    const QString quotes = folder + "/a \"b\" \\c `id` (d) | e & f > g/log.dat";
    QTest::newRow("quotes and backslashes") << quotes << quotes << true;
    const QString newline = folder + "/line\nbreak\ttab/log.dat";
    QTest::newRow("newline and tab") << newline << newline << true;
    const QString codes = folder + "/100%f %U %%/log.dat";
    QTest::newRow("field codes in the path") << codes << codes << true;
    const QString accents = folder + QString::fromUtf8("/Jörg’s Ünïcode/log.dat");
    QTest::newRow("not ASCII") << accents << accents << true;
    QTest::newRow("leading dash") << "-rf log.dat" << QDir::currentPath() + "/-rf log.dat" << true;
    QTest::newRow("known editor, shell characters") << TrickyPath << TrickyPath << false;
    QTest::newRow("known editor, leading dash")
        << "--help" << QDir::currentPath() + "/--help" << false;
}

void TestDesktopTextEditor::launches() {
    QFETCH(QString, path);
    QFETCH(QString, received);
    QFETCH(bool, viaHandler);
    const QString program = viaHandler ? QStringLiteral("stub-editor") : QStringLiteral("xed");
    if (viaHandler)
        writeFiles({{"config/mimeapps.list", defaults("stub-editor.desktop")},
                    {"data/applications/stub-editor.desktop", entry("stub-editor")}});
    installPrograms({program});

    DesktopTextEditor editor(environment());
    const MaybeError failure = editor.openInTextEditor(path);

    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    QTRY_VERIFY(!argvOf(program).isEmpty());
    QCOMPARE(argvOf(program), received.toUtf8() + '\0');
}

void TestDesktopTextEditor::startFailureFallsThrough() {
    writeFiles({{"config/mimeapps.list", defaults("broken.desktop")},
                {"data/applications/broken.desktop", entry("broken")}});
    write(QStringLiteral("bin/broken"), BrokenScript,
          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    installPrograms({"leafpad"});

    const MaybeError failure = DesktopTextEditor(environment()).openInTextEditor(TrickyPath);

    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    QTRY_VERIFY(!argvOf("leafpad").isEmpty());
    QCOMPARE(argvOf("leafpad"), TrickyPath.toUtf8() + '\0');
}

void TestDesktopTextEditor::failures_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("brokenProgram");
    QTest::addColumn<QStringList>("reasons"); // each must be in the text

    const Files handler = {{"config/mimeapps.list", defaults("stub-editor.desktop")},
                           {"data/applications/stub-editor.desktop", entry("stub-editor")}};
    const QString noKnownEditor = QStringLiteral(
        "none of gnome-text-editor, gedit, kate, kwrite, mousepad, pluma, xed, featherpad, "
        "leafpad, geany was found on PATH");

    QTest::newRow("nothing at all")
        << Files{} << false
        << QStringList{"no application is set to open plain text files", noKnownEditor};
    QTest::newRow("handler's program missing")
        << handler << false
        << QStringList{"stub-editor.desktop: program stub-editor was not found", noKnownEditor};
    QTest::newRow("handler cannot start")
        << handler << true << QStringList{"could not be started", noKnownEditor};
    QTest::newRow("handler not installed")
        << Files{{"config/mimeapps.list", defaults("stub-editor.desktop")}} << false
        << QStringList{"stub-editor.desktop is not installed"};
    QTest::newRow("empty path") << handler << false << QStringList{"no file was named"};
}

void TestDesktopTextEditor::failures() {
    QFETCH(Files, files);
    QFETCH(bool, brokenProgram);
    QFETCH(QStringList, reasons);
    writeFiles(files);
    if (brokenProgram)
        write(QStringLiteral("bin/stub-editor"), BrokenScript,
              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString path =
        QTest::currentDataTag() == QLatin1String("empty path") ? QString() : TrickyPath;

    const MaybeError failure = DesktopTextEditor(environment()).openInTextEditor(path);

    QVERIFY(failure.has_value());
    for (const QString& reason : reasons)
        QVERIFY2(failure->contains(reason), qPrintable(*failure));
}

QTEST_GUILESS_MAIN(TestDesktopTextEditor)
#include "tst_desktoptexteditor.moc"
