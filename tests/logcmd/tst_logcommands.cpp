/*
 * Drives the two menu commands of LogCommands, switching logging and opening the log, against a
 * real SyncLog with fakes around it. init() builds a new log, check mark and command object for
 * each data row, with LogPath in an empty temporary folder. The tests set the starting state
 * directly, call a click method, and then read the result from the mark, LogEnabled, the paths
 * given to the launcher and the message boxes shown. No editor or window is started.
 */
#include "fakes/Fakes.h"
#include "log/LogCommands.h"
#include "platform/linux/IconvTextEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace base = quellmoor::base;

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

namespace {
// Notes the path before returning failure, so opened shows the attempt even when the launch is
// made to fail. An unset failure means success.
class FakeLauncher : public TextEditorLauncher {
public:
    MaybeError openInTextEditor(const std::string& path) override {
        opened << base::fromUtf8(path);
        return failure;
    }
    QStringList opened;
    MaybeError failure;
};

// Records what LogEnabled held when the mark was changed, to see the order of the two.
class RecordingCheckMark : public MemoryCheckMark {
public:
    explicit RecordingCheckMark(const SyncLog& log) : log_(log) {}
    // Reads LogEnabled before passing the change on. A command that set the mark first would leave
    // the old value in the list.
    void setChecked(bool checked) override {
        logEnabledWhenSet << log_.LogEnabled;
        MemoryCheckMark::setChecked(checked);
    }
    QList<bool> logEnabledWhenSet;

private:
    // A reference, so the log has to outlive the mark; in the test class log_ is declared before
    // mark_ and is therefore destroyed after it.
    const SyncLog& log_;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestLogCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void logging_data();
    void logging();
    void openLog_data();
    void openLog();
    void openLogLeavesTheFileAsItIs();
    void editorFailureIsReported();

private:
    void prepareLogPath(const QString& setup);

    std::unique_ptr<QTemporaryDir> folder_;
    FakeClock clock_;
    FakeLocale locale_;
    FakeLogFiles files_;
    quellmoor::platform::IconvTextEncoding encoding_;
    std::unique_ptr<SyncLog> log_;
    std::unique_ptr<RecordingCheckMark> mark_;
    FakeMessageBox messageBox_;
    FakeLauncher launcher_;
    std::unique_ptr<LogCommands> commands_;
};

void TestLogCommands::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    log_ = std::make_unique<SyncLog>(clock_, locale_, files_, encoding_);
    // The folder is new, so no file exists at this path until a test creates one.
    log_->LogPath = folder_->filePath(QStringLiteral("log.dat"));
    mark_ = std::make_unique<RecordingCheckMark>(*log_);
    // The qualified call goes around the recording override, so logEnabledWhenSet holds only
    // changes made by the commands.
    mark_->MemoryCheckMark::setChecked(true);
    // The fakes are members that live on from row to row; assigning new ones drops the messages,
    // paths and failure left by the previous row.
    messageBox_ = FakeMessageBox();
    launcher_ = FakeLauncher();
    commands_ = std::make_unique<LogCommands>(*log_, *mark_, messageBox_, launcher_);
}

// In each row afterFirst is the opposite of markBefore, whatever enabledBefore says. With the mark
// set and logging off, the first click therefore leaves logging off and clears the mark.
void TestLogCommands::logging_data() {
    QTest::addColumn<bool>("markBefore");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("afterFirst");

    QTest::newRow("on as at start") << true << true << false;
    QTest::newRow("off") << false << false << true;
    // The mark is what the user saw and clicked, so it decides.
    QTest::newRow("mark set, logging off") << true << false << false;
    QTest::newRow("no mark, logging on") << false << true << true;
}

void TestLogCommands::logging() {
    QFETCH(bool, markBefore);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, afterFirst);
    mark_->MemoryCheckMark::setChecked(markBefore);
    log_->LogEnabled = enabledBefore;

    commands_->mnuLog_Click();
    QCOMPARE(mark_->isChecked(), afterFirst);
    QCOMPARE(log_->LogEnabled, afterFirst);

    // The second click starts from a mark and a log that agree, so both must flip, even in rows
    // where they began apart.
    commands_->mnuLog_Click();
    QCOMPARE(mark_->isChecked(), !afterFirst);
    QCOMPARE(log_->LogEnabled, !afterFirst);

    // LogEnabled changes first, then the mark follows it.
    QCOMPARE(mark_->logEnabledWhenSet, (QList<bool>{afterFirst, !afterFirst}));
    QVERIFY(messageBox_.shown.isEmpty());
    QVERIFY(launcher_.opened.isEmpty());
    // Switching logging on or off must not create the log file by itself.
    QVERIFY(!QFile::exists(log_->LogPath));
}

void TestLogCommands::openLog_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("logEnabled");
    QTest::addColumn<bool>("opens");

    QTest::newRow("file, logging on") << "file" << true << true;
    QTest::newRow("file, logging off") << "file" << false << true;
    QTest::newRow("empty file") << "empty file" << true << true;
    // Only the existence of the file counts here, not whether it can be read, so the launcher is
    // still called.
    QTest::newRow("file nobody may read") << "unreadable file" << true << true;
    QTest::newRow("folder with spaces") << "file in folder with spaces" << true << true;
    QTest::newRow("link to a file") << "link to file" << true << true;
    QTest::newRow("no file") << "none" << true << false;
    QTest::newRow("no file, logging off") << "none" << false << false;
    QTest::newRow("folder named log.dat") << "folder" << true << false;
    // The link itself exists but its target does not, which has to count as no file.
    QTest::newRow("dangling link") << "dangling link" << true << false;
    QTest::newRow("no log path") << "empty path" << true << false;
}

// Works on a reference to LogPath, as some setups move or clear the path instead of creating
// something at it.
void TestLogCommands::prepareLogPath(const QString& setup) {
    QString& path = log_->LogPath;
    if (setup == u"file" || setup == u"unreadable file") {
        writeFile(path, "::entry::\r\n");
        if (setup == u"unreadable file")
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    } else if (setup == u"empty file") {
        writeFile(path, {});
    } else if (setup == u"file in folder with spaces") {
        const QString spaced = folder_->filePath(QStringLiteral("Program Files/Quell moor"));
        QVERIFY(QDir().mkpath(spaced));
        path = spaced + QStringLiteral("/log.dat");
        writeFile(path, "x");
    } else if (setup == u"link to file") {
        const QString target = folder_->filePath(QStringLiteral("elsewhere.dat"));
        writeFile(target, "x");
        QVERIFY(QFile::link(target, path));
    } else if (setup == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (setup == u"dangling link") {
        // gone.dat is never created, so the link at the log path leads nowhere.
        QVERIFY(QFile::link(folder_->filePath(QStringLiteral("gone.dat")), path));
    } else if (setup == u"empty path") {
        path.clear();
    } else {
        // A setup name that no branch knows fails here, so a typing error in a row cannot pass as
        // "none".
        QCOMPARE(setup, QStringLiteral("none"));
    }
}

void TestLogCommands::openLog() {
    QFETCH(QString, setup);
    QFETCH(bool, logEnabled);
    QFETCH(bool, opens);
    prepareLogPath(setup);
    // A failed QVERIFY returns only from the function it stands in, so a failure in
    // prepareLogPath() has to be looked for here before going on.
    if (QTest::currentTestFailed())
        return;
    log_->LogEnabled = logEnabled;

    commands_->mnuOpenLog_Click();

    if (opens) {
        // For a link, this is the path of the link, not of its target: the path must be handed
        // over as it is set.
        QCOMPARE(launcher_.opened, QStringList{log_->LogPath});
        QVERIFY(messageBox_.shown.isEmpty());
    } else {
        QVERIFY(launcher_.opened.isEmpty());
        QCOMPARE(messageBox_.shown.size(), 1);
        QCOMPARE(messageBox_.shown[0].text, QStringLiteral("This file does not exist"));
        QCOMPARE(messageBox_.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(messageBox_.shown[0].icon, MessageBox::Icon::Critical);
    }
    // Opening the log, or failing to, must leave logging switched as it was.
    QCOMPARE(log_->LogEnabled, logEnabled);
}

void TestLogCommands::openLogLeavesTheFileAsItIs() {
    const QByteArray content = "::Thursday March 05 10:00:00 AM::\r\n    Connection Timed Out\r\n";
    writeFile(log_->LogPath, content);
    // init() set the mark, so this one click turns logging off; the log is then opened in that
    // state.
    commands_->mnuLog_Click();
    QVERIFY(!log_->LogEnabled);

    commands_->mnuOpenLog_Click();

    QCOMPARE(launcher_.opened, QStringList{log_->LogPath});
    // Compared as bytes, so a change of the CRLF line ends would show as well.
    QCOMPARE(readFile(log_->LogPath), content);
}

void TestLogCommands::editorFailureIsReported() {
    writeFile(log_->LogPath, "x");
    // The file exists, so the command gets as far as the launcher. The text set here must follow
    // the fixed first part of the message.
    launcher_.failure = "no application is set to open plain text files";

    commands_->mnuOpenLog_Click();

    QCOMPARE(launcher_.opened, QStringList{log_->LogPath});
    QCOMPARE(messageBox_.shown.size(), 1);
    QCOMPARE(messageBox_.shown[0].text,
             QStringLiteral("No text editor could be started: "
                            "no application is set to open plain text files"));
    QCOMPARE(messageBox_.shown[0].title, QStringLiteral("Error"));
    QCOMPARE(messageBox_.shown[0].icon, MessageBox::Icon::Critical);
}

QTEST_GUILESS_MAIN(TestLogCommands)
#include "tst_logcommands.moc"
