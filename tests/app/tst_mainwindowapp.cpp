/*
 * Runs the whole windowed application in-process and works it as a user would, through button
 * clicks, menu actions, tray activations and window closing, then checks what the window, log,
 * history, schedule and tray show. Each test builds its own application in dry-run mode against a
 * server on the loopback address: either one that answers three seconds ahead, or one that keeps
 * the sync waiting. The environment and the answering server are prepared once, before the first
 * test, because the applications take their lock directory and port from them. Syncs and boxes
 * need the event loop, so tests either poll for a result or queue timers first and then enter the
 * loop.
 */
#include "DaytimeServer.h"

#include "app/AppTexts.h"
#include "app/MainWindowApp.h"
#include "window/FrmAbout.h"
#include "window/FrmHistory.h"
#include "window/HistoryChart.h"
#include "window/ScreenReaderNotice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace quellmoor::log;
using namespace quellmoor::schedule;
using namespace quellmoor::ui;
using namespace quellmoor::window;
using namespace quellmoor::app;

using Field = DisplayFields::Field;

namespace {
// Dismisses the next modal message box and hands back its text and title.
struct BoxCatcher {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Tells a box that was caught from none at all, since an untouched catcher has the same empty
    // texts and NoIcon that a real box could have.
    bool seen = false;
    void arm() {
        // The zero timer fires on the next pass of whatever event loop runs, including the nested
        // loop of a modal box. So arm() has to come before the call that opens the box, and the
        // catcher must outlive its timers, which hold a bare pointer to it.
        QTimer::singleShot(0, [this] { tryClose(); });
    }
    void tryClose() {
        // The cast gives null both when nothing is modal and when the modal widget is something
        // other than a message box. In either case the catcher looks again 10 ms later, with no
        // limit of its own.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this] { tryClose(); });
            return;
        }
        // Everything is copied before accept(), because the box may be gone once its opener
        // carries on.
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        seen = true;
        box->accept();
    }
};

// Dismisses every modal message box while it lives, and keeps their texts.
struct EveryBox {
    QStringList texts;
    // Declared after texts and so destroyed before it, which ends the connection while the list
    // that the lambda appends to still exists.
    QTimer timer;
    EveryBox() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->accept();
            }
        });
        timer.start(10);
    }
};

// A file that is missing or cannot be opened reads as empty. Splitting that gives a single empty
// piece, so a test expecting four pieces fails on the count before it indexes into the list.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The applications share one runtime directory and therefore one lock. Each test relies on the
// application of the test before it having gone out of scope, as a second one alongside a living
// first is turned away.
class TestMainWindowApp : public QObject {
    Q_OBJECT
private:
    // Holds the lock file of the applications under test, apart from that of a program running on
    // the same desktop.
    QTemporaryDir runtime_;
    // Shared by many tests, so each gives its log a file name of its own; entries left by another
    // test would upset the line counts and the checks that no file exists.
    QTemporaryDir logs_;
    DaytimeServer server_;

    // Reads the server's port at the time of the call, so it is meant for use once initTestCase()
    // has started the server. Being a dry run, a sync that succeeds ends in "Query Complete".
    CommandLine options() {
        CommandLine line;
        line.dryRun = true;
        line.servers = {{"127.0.0.1", server_.port()}};
        return line;
    }
    // The same against a listener that never completes a handshake: the sync keeps waiting.
    CommandLine optionsAgainst(const BlackholeListener& hole) {
        // Starts from options() so that the dry run is kept and just the server differs.
        CommandLine line = options();
        line.servers = {{"127.0.0.1", hole.port()}};
        return line;
    }

private slots:
    // Qt Test calls this once before the first test function, and a failure here keeps the tests
    // from running.
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        DaytimeServer::Behaviour ahead;
        // The expected values elsewhere rest on this figure: a difference of 2 to 4 whole seconds
        // in the window, and 3000 give or take 1000 in the history.
        ahead.offsetSeconds = 3;
        server_.setBehaviour(ahead);
        QVERIFY(server_.start());
    }

    void startShowsTheInitialState() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        FrmMain& window = app.window();
        QVERIFY(window.isVisible());
        // The C locale has no monetary separator; the caption takes the numeric one.
        QCOMPARE(window.windowTitle(), QStringLiteral("Quellmoor v3.7"));
        QVERIFY(window.action(QLatin1StringView("mnuLog"))->isChecked());
        QVERIFY(app.log().LogEnabled);
        // The placeholders before any sync: an underscore for the last update, two hyphens for the
        // difference and an empty status.
        QCOMPARE(QString::fromStdString(window.text(Field::LastUpdated)), QStringLiteral("_"));
        QCOMPARE(QString::fromStdString(window.text(Field::Difference)), QStringLiteral("--"));
        QCOMPARE(QString::fromStdString(window.text(Field::Status)), QString());
        QVERIFY(!QString::fromStdString(window.text(Field::Time)).isEmpty());
        QCOMPARE(QString::fromStdString(app.log().LogPath),
                 QCoreApplication::applicationDirPath() + "/log.dat");
        // The clock label follows the clock.
        const QString first = QString::fromStdString(window.text(Field::Time));
        // The label is compared with its own earlier text, not with the system time, so the test
        // does not depend on the format. The polling macro runs the event loop, without which the
        // clock's timer could not fire.
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromStdString(window.text(Field::Time)) != first, 3000);
    }

    void syncButtonUpdatesLabelsAndLog() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        // Replaced after start(), when the path is the default one beside the executable, so that
        // this sync writes to the temporary folder instead.
        app.log().LogPath = logs_.filePath(QStringLiteral("sync.dat")).toStdString();
        FrmMain& window = app.window();
        QTest::mouseClick(window.cmdSync(), Qt::LeftButton);
        // The click just starts the sync; the answer arrives through the event loop that this
        // macro runs while it polls.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(window.text(Field::Status)),
                                  QStringLiteral("Query Complete"), 10000);
        // The server is 3 seconds ahead, but whole seconds on either side and the time in transit
        // can move the result by one, so 2, 3 and 4 all pass.
        QVERIFY(QRegularExpression(QStringLiteral("^[234] seconds$"))
                    .match(QString::fromStdString(window.text(Field::Difference)))
                    .hasMatch());
        // Matches a text such as "Thu Mar 05 10:00:03 AM": two words, a two-digit day, a two-digit
        // time and the half of the day.
        QVERIFY(QRegularExpression(QStringLiteral("^\\w+ \\w+ \\d\\d \\d\\d:\\d\\d:\\d\\d [AP]M$"))
                    .match(QString::fromStdString(window.text(Field::LastUpdated)))
                    .hasMatch());
        // The caption is checked both as the window reports it and as the button paints it, so
        // that the two cannot drift apart.
        QCOMPARE(QString::fromStdString(window.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(window.cmdSync()->text(), QStringLiteral("Sync"));
        const QList<QByteArray> lines =
            readFile(QString::fromStdString(app.log().LogPath)).split('\n');
        // Three newlines split the file into four pieces. A second entry, or none, would give
        // another count.
        QCOMPARE(lines.size(), 4);
        // The log ends its lines with carriage return and newline, and the split removes just the
        // newline. With a difference of "3 seconds" the piece reads "    Query Complete with 3
        // seconds time difference" followed by the carriage return.
        QCOMPARE(lines.at(1),
                 "    Query Complete with " +
                     QString::fromStdString(window.text(Field::Difference)).toLatin1() +
                     " time difference\r");
    }

    // File > History opens one window, which does not block the main one, reads the history
    // beside the log, and takes in each sync that ends while it is open.
    void historyWindowFollowsTheSyncs() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        // A subfolder of its own, because the history lies beside the log and syncs of other tests
        // in the shared folder would add to the marks counted below.
        app.log().LogPath = logs_.filePath(QStringLiteral("history-window/log.dat")).toStdString();
        QAction* item = app.window().action(QLatin1StringView("mnuHistory"));
        item->trigger();
        // A QPointer turns null when the window is deleted, which is how the end of the test sees
        // that closing also destroys it.
        QPointer<FrmHistory> history = app.historyWindow();
        QVERIFY(history);
        QVERIFY(history->isVisible());
        QVERIFY(!history->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(history->chart()->message().startsWith(QStringLiteral("There is no history")),
                 qPrintable(history->chart()->message()));
        // Choosing the item again must bring back the same window. The count of child windows also
        // catches a second one that was made but not reported.
        item->trigger();
        QCOMPARE(app.historyWindow(), history.data());
        QCOMPARE(app.window().findChildren<FrmHistory*>().size(), 1);

        for (int sync = 1; sync <= 2; ++sync) {
            QTest::mouseClick(app.window().cmdSync(), Qt::LeftButton);
            // Waiting for the mark keeps the two syncs apart: a click while one is running would
            // cancel it instead of starting another.
            QTRY_COMPARE_WITH_TIMEOUT(history->chart()->marks().size(), sync, 10000);
        }
        const ChartMark& last = history->chart()->marks().constLast();
        QCOMPARE(last.outcome(), SyncOutcome::Queried);
        // The offset is optional, so its presence is tested before it is read. It is in
        // milliseconds: 3 seconds ahead is 3000, and 2000 to 4000 is accepted.
        QVERIFY(last.offset() && std::abs(*last.offset() - 3000) <= 1000);
        QVERIFY(history->chart()->message().isEmpty());
        QVERIFY2(history->detailsLabel()->text().startsWith(QStringLiteral("2 syncs from ")),
                 qPrintable(history->detailsLabel()->text()));

        history->close();
        // The deletion may come on a later pass of the event loop, hence the polling. After it the
        // application must report no history window, not a dangling pointer.
        QTRY_VERIFY(!history);
        QVERIFY(!app.historyWindow());
    }

    // A history that cannot be written is told in a box after the sync, once; when the log
    // could not be written either, the log's box says it, alone.
    void historyThatCannotBeWrittenIsTold_data() {
        QTest::addColumn<bool>("logFails");
        QTest::addColumn<QString>("told");
        QTest::newRow("only the history") << false << "Cannot write to the history file ";
        QTest::newRow("the log as well") << true << "Cannot write to the log file ";
    }
    void historyThatCannotBeWrittenIsTold() {
        QFETCH(bool, logFails);
        QFETCH(QString, told);
        QTemporaryDir dir;
        MainWindowApp app(options());
        QVERIFY(app.start());
        app.log().LogPath = dir.filePath(QStringLiteral("log.dat")).toStdString();
        // A folder in the file's place makes opening it for writing fail whatever rights the test
        // runs with, even as root. The history's path is read after LogPath is set, as the one
        // follows the other.
        QVERIFY(QDir().mkdir(QString::fromStdString(app.history().path())));
        if (logFails)
            QVERIFY(QDir().mkdir(QString::fromStdString(app.log().LogPath)));
        // Unlike BoxCatcher this one goes on closing boxes, so a second message would be counted
        // instead of blocking the test.
        EveryBox boxes;
        QTest::mouseClick(app.window().cmdSync(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 10000);
        // Failing to record the sync does not change its outcome as the window shows it.
        QCOMPARE(QString::fromStdString(app.window().text(Field::Status)),
                 QStringLiteral("Query Complete"));
        QTest::qWait(200); // a second box would be open by now
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.constFirst().startsWith(told), qPrintable(boxes.texts.constFirst()));
    }

    void loggingOffKeepsTheLogUntouched() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("off.dat")).toStdString();
        QAction* logging = app.window().action(QLatin1StringView("mnuLog"));
        logging->trigger();
        QVERIFY(!logging->isChecked());
        QVERIFY(!app.log().LogEnabled);
        QTest::mouseClick(app.window().cmdSync(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(app.window().text(Field::Status)),
                                  QStringLiteral("Query Complete"), 10000);
        // No other test uses this file name, so a file found here could only come from this sync.
        QVERIFY(!QFile::exists(QString::fromStdString(app.log().LogPath)));
        logging->trigger();
        QVERIFY(logging->isChecked());
        QVERIFY(app.log().LogEnabled);
    }

    // Either menu's items move the marks of both, and the timer with them.
    void autoUpdateItemsMoveBothMenusAndTheTimer() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        FrmMain& window = app.window();
        QAction* tools1 = window.action(QLatin1StringView("mnu1Hour"));
        QAction* tools2 = window.action(QLatin1StringView("mnu2Hour"));
        QAction* tray1 = window.action(QLatin1StringView("mnuHour"));
        QAction* tray2 = window.action(QLatin1StringView("mnuHour2"));
        const auto marks = [&] {
            // The order is the hourly pair and then the two-hourly pair, each as Tools item and
            // tray item, so a correct state has equal values within a pair.
            return QList<bool>{tools1->isChecked(), tray1->isChecked(), tools2->isChecked(),
                               tray2->isChecked()};
        };
        QCOMPARE(marks(), (QList<bool>{false, false, false, false}));
        QVERIFY(!window.tmrUpdate()->isActive());

        // The steps alternate between the menus: hourly from the tray, two-hourly from Tools,
        // which takes the mark off the hourly pair, then two-hourly again from the tray, which
        // switches updating off because it was already marked.
        tray1->trigger();
        QCOMPARE(marks(), (QList<bool>{true, true, false, false}));
        QVERIFY(window.tmrUpdate()->isActive());
        QCOMPARE(app.schedule().UpdateInterval, UpdateSchedule::HourlyTicks);
        tools2->trigger();
        QCOMPARE(marks(), (QList<bool>{false, false, true, true}));
        QCOMPARE(app.schedule().UpdateInterval, UpdateSchedule::TwoHourlyTicks);
        tray2->trigger();
        QCOMPARE(marks(), (QList<bool>{false, false, false, false}));
        // With neither interval chosen the timer itself stops; it does not go on ticking without
        // effect.
        QVERIFY(!window.tmrUpdate()->isActive());
        tools1->trigger();
        QCOMPARE(marks(), (QList<bool>{true, true, false, false}));
    }

    // tmrUpdate's tick reaches the schedule, and the due tick runs the Sync command.
    void dueTickRunsTheSync() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("scheduled.dat")).toStdString();
        app.window().action(QLatin1StringView("mnu1Hour"))->trigger();
        // Two ticks short of due, so that the test sees one tick that merely counts and then one
        // that starts a sync.
        app.schedule().UpdateTicks = UpdateSchedule::HourlyTicks - 2;
        QTimer* tmrUpdate = app.window().tmrUpdate();
        // A zero interval makes the timer fire on the next pass of the event loop, in place of its
        // real interval.
        tmrUpdate->start(0);
        QTRY_COMPARE(app.schedule().UpdateTicks, UpdateSchedule::HourlyTicks - 1);
        QVERIFY(tmrUpdate->isActive());
        // The tick before the due one must not sync, and a sync would have created this file.
        QVERIFY(!QFile::exists(QString::fromStdString(app.log().LogPath)));
        // This tick brings the count to HourlyTicks, which starts the sync and sets the count back
        // to 0, while the timer stays active for the next round.
        tmrUpdate->start(0);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(app.window().text(Field::Status)),
                                  QStringLiteral("Query Complete"), 10000);
        QCOMPARE(app.schedule().UpdateTicks, 0);
        QVERIFY(tmrUpdate->isActive());
        const QList<QByteArray> lines =
            readFile(QString::fromStdString(app.log().LogPath)).split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(1).startsWith("    Query Complete with "));
    }

    void openLogWithoutFileSaysSo_data() {
        QTest::addColumn<bool>("folderInstead");
        // A folder at the log's path has to be treated as no file, so a check for mere existence
        // would fail the second row.
        QTest::newRow("no file") << false;
        QTest::newRow("a folder named like the log") << true;
    }
    void openLogWithoutFileSaysSo() {
        QFETCH(bool, folderInstead);
        MainWindowApp app(options());
        QVERIFY(app.start());
        QTemporaryDir dir;
        app.log().LogPath = dir.filePath(QStringLiteral("log.dat")).toStdString();
        if (folderInstead)
            QVERIFY(QDir().mkdir(QString::fromStdString(app.log().LogPath)));
        BoxCatcher box;
        box.arm();
        app.window().action(QLatin1StringView("mnuOpenLog"))->trigger();
        // The command returns to whoever pressed it first; the box follows.
        QVERIFY(!box.seen);
        // Polling runs the event loop, in which the box opens and the armed catcher reads and
        // closes it.
        QTRY_VERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("This file does not exist"));
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
    }

    void openLogStartsTheTextEditorOnThePath() {
        // A desktop whose text/plain handler is a stub that writes down its arguments.
        QTemporaryDir desktop;
        const QString bin = desktop.filePath(QStringLiteral("bin"));
        const QString record = desktop.filePath(QStringLiteral("argv.txt"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(desktop.filePath(QStringLiteral("data/applications"))));
        QVERIFY(QDir().mkpath(desktop.filePath(QStringLiteral("config"))));
        QFile stub(bin + QStringLiteral("/stub-editor"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // The stub writes one argument per line to a temporary name and then renames it. The test
        // waits for the record to exist, so it must appear complete in one step.
        stub.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                   record.toLocal8Bit() + ".tmp\" && mv \"" + record.toLocal8Bit() + ".tmp\" \"" +
                   record.toLocal8Bit() + "\"\n");
        stub.close();
        // Without the execute permission the desktop entry's command could not be run.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile entry(desktop.filePath(QStringLiteral("data/applications/stub-editor.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The %f field stands for a single file path, passed as one argument.
        entry.write("[Desktop Entry]\nType=Application\nName=Stub\nExec=stub-editor %f\n");
        entry.close();
        QFile mimeapps(desktop.filePath(QStringLiteral("config/mimeapps.list")));
        QVERIFY(mimeapps.open(QIODevice::WriteOnly));
        mimeapps.write("[Default Applications]\ntext/plain=stub-editor.desktop\n");
        mimeapps.close();
        const QByteArray oldPath = qgetenv("PATH");
        // The stub's folder goes in front of the old search path and does not replace it, because
        // the stub itself needs mv, and the launcher may need other programs.
        qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
        qputenv("XDG_CONFIG_HOME", desktop.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", desktop.filePath(QStringLiteral("data")).toLocal8Bit());
        // The system-wide directories are pointed at a folder that does not exist, so an editor
        // installed on the machine cannot be picked instead of the stub.
        qputenv("XDG_CONFIG_DIRS", desktop.filePath(QStringLiteral("none")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", desktop.filePath(QStringLiteral("none")).toLocal8Bit());

        MainWindowApp app(options());
        QVERIFY(app.start());
        // A space, a semicolon, a dollar sign and quotes would be split, run or expanded if the
        // path went through a shell unquoted.
        const QString folder = desktop.filePath(QStringLiteral("My Logs; $HOME 'x'"));
        QVERIFY(QDir().mkpath(folder));
        app.log().LogPath = (folder + QStringLiteral("/log.dat")).toStdString();
        // The file may be empty but has to exist, or the command would answer with the message box
        // instead of starting the editor.
        QFile log(QString::fromStdString(app.log().LogPath));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        app.window().action(QLatin1StringView("mnuOpenLog"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        // The record equals the path and one newline, which shows that the editor received exactly
        // one argument and that nothing in it was altered.
        QCOMPARE(readFile(record), QString::fromStdString(app.log().LogPath).toLocal8Bit() + "\n");
        qputenv("PATH", oldPath);
    }

    // Help > About: the command returns at once, the About window shows the caption, the
    // clock runs on behind it, Esc closes it and the program goes on.
    void aboutShowsTheCaptionWhileTheClockRuns() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        FrmMain& window = app.window();
        window.setWindowTitle(QStringLiteral("Quellmoor v3.7"));
        QString title, label1, timeAtOpening, timeLater;
        bool closed = false;
        int polls = 0;
        // The function queues itself again by name, so it must be a std::function and not a plain
        // lambda. It holds the locals by reference, and they have to outlive the last queued call.
        std::function<void()> watch = [&] {
            auto* about = qobject_cast<FrmAbout*>(QApplication::activeModalWidget());
            if (!about) {
                QTimer::singleShot(10, watch);
                return;
            }
            // Taken on the first sight of the window only; later rounds just refresh timeLater for
            // comparison with this starting point.
            if (title.isEmpty()) {
                title = about->windowTitle();
                label1 = about->label1()->text();
                timeAtOpening = QString::fromStdString(window.text(Field::Time));
            }
            timeLater = QString::fromStdString(window.text(Field::Time));
            // A clock that stops shows as a failure below, not as a window left open.
            if (timeLater == timeAtOpening && ++polls < 30) {
                QTimer::singleShot(100, watch);
                return;
            }
            QTest::keyClick(about, Qt::Key_Escape);
            closed = true;
        };
        QTimer::singleShot(0, watch);
        window.action(QLatin1StringView("mnuAbout"))->trigger();
        // Still empty, because the watcher has had no event loop to run in. A command that blocked
        // until the window closed would have let it fill the title.
        QVERIFY(title.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(title, QStringLiteral("Quellmoor v3.7"));
        QCOMPARE(label1, title);
        QVERIFY(timeLater != timeAtOpening);
        QVERIFY(window.isVisible());
    }

    void secondStartShowsMessageAndEnds() {
        MainWindowApp first(options());
        QVERIFY(first.start());
        MainWindowApp second(options());
        BoxCatcher box;
        box.arm();
        // The message is shown from within start(), so the box's own loop runs the catcher and
        // seen is already true on return, with no polling.
        QVERIFY(!second.start());
        QVERIFY(box.seen);
        // The text names the running program by its full caption, such as "Quellmoor v3.7 is
        // already running.", while the box's title is the bare name.
        QCOMPARE(box.text, first.window().windowTitle() + QStringLiteral(" is already running."));
        QCOMPARE(box.title, QStringLiteral("Quellmoor"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(!second.window().isVisible());
        QVERIFY(first.window().isVisible());
    }

    // The second start tells the first nothing: a window in the tray stays there with its
    // clock stopped, a shown one stays as it was.
    void aSecondStartLeavesTheFirstAsItWas_data() {
        QTest::addColumn<bool>("inTheTray");
        QTest::newRow("shown") << false;
        QTest::newRow("in the tray") << true;
    }
    void aSecondStartLeavesTheFirstAsItWas() {
        QFETCH(bool, inTheTray);
        MainWindowApp first(options());
        QVERIFY(first.start());
        if (inTheTray) {
            // Puts the window by hand into the state it has in the tray: minimised, hidden behind
            // its icon and with its clock stopped.
            first.window().setWindowState(Qt::WindowMinimized);
            first.tray().HideToTray();
            first.window().tmrTime()->stop();
        }
        // Visibility, icon and window state are noted before the second start, so one set of
        // comparisons serves both rows.
        const bool visible = first.window().isVisible();
        const bool iconShown = first.trayIcon().isShown();
        const Qt::WindowStates state = first.window().windowState();
        MainWindowApp second(options());
        BoxCatcher box;
        box.arm();
        QVERIFY(!second.start());
        QVERIFY(box.seen);
        // Whatever the second start might have sent is delivered by now.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        QCOMPARE(first.window().isVisible(), visible);
        QCOMPARE(first.trayIcon().isShown(), iconShown);
        QCOMPARE(first.window().windowState(), state);
        // The clock runs for the shown window and stays stopped for the one in the tray; starting
        // it would mean that the first had been woken.
        QCOMPARE(first.window().tmrTime()->isActive(), !inTheTray);
        QVERIFY(!second.window().isVisible());
    }

    // A lock that cannot be taken (here a link planted at its path) stops start-up after the
    // check; logging and its mark are on all the same, and a sync says why nothing is logged.
    void lockErrorLeavesLoggingAndItsMarkInStep() {
        QTemporaryDir runtime;
        // The link's target does not exist, so the lock's path is occupied by something that leads
        // nowhere.
        QVERIFY(QFile::link(runtime.filePath(QStringLiteral("elsewhere")),
                            runtime.filePath(QStringLiteral("quellmoor.lock"))));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        MainWindowApp app(options());
        BoxCatcher lockBox;
        lockBox.arm();
        // The result is kept and checked after the environment is put back. A failing QVERIFY
        // leaves the function at once, and the later tests would then look for their lock in a
        // folder that has been deleted.
        const bool shown = app.start();
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        QVERIFY(shown);
        QVERIFY2(lockBox.text.contains(QLatin1String("quellmoor.lock")), qPrintable(lockBox.text));
        QVERIFY(app.log().LogEnabled);
        QVERIFY(app.window().action(QLatin1StringView("mnuLog"))->isChecked());

        // A second catcher, since the first stopped looking after the lock's box.
        BoxCatcher logBox;
        logBox.arm();
        QTest::mouseClick(app.window().cmdSync(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(logBox.seen, 10000);
        // Start-up ended before the log was given a path, and the sync reports that in a box of
        // its own.
        QVERIFY2(logBox.text.contains(QLatin1String("no location")), qPrintable(logBox.text));
    }

    void everyWayOutEndsTheEventLoop_data() {
        QTest::addColumn<QString>("control");
        // With the icon shown: the window hidden in the tray for the tray menu's Close, and
        // shown again (as after the tray menu's Sync) for the others.
        QTest::addColumn<bool>("iconShown");
        QTest::newRow("Quit") << "cmdQuit" << false;
        QTest::newRow("File > Exit") << "mnuExit" << false;
        QTest::newRow("tray Close") << "mnuClose" << false;
        // An empty control name stands for the window's own close().
        QTest::newRow("close box") << "" << false;
        QTest::newRow("Quit, icon shown") << "cmdQuit" << true;
        QTest::newRow("File > Exit, icon shown") << "mnuExit" << true;
        QTest::newRow("tray Close, in the tray") << "mnuClose" << true;
        QTest::newRow("close box, icon shown") << "" << true;
    }
    void everyWayOutEndsTheEventLoop() {
        QFETCH(QString, control);
        QFETCH(bool, iconShown);
        MainWindowApp app(options());
        QVERIFY(app.start());
        FrmMain& window = app.window();
        if (iconShown) {
            // Hides the window and shows the icon. For the controls that sit in the window it is
            // then shown again, leaving the icon up, so closing has both to clear away.
            app.tray().HideToTray();
            if (control != QLatin1StringView("mnuClose"))
                window.show();
            QVERIFY(app.trayIcon().isShown());
        }
        // Queued so that it runs inside exec(); asking an event loop to end before it has begun
        // would have no effect and exec() would then wait.
        QTimer::singleShot(0, &window, [&] {
            if (control == QLatin1StringView("cmdQuit"))
                QTest::mouseClick(window.cmdQuit(), Qt::LeftButton);
            else if (control.isEmpty())
                window.close();
            else
                window.action(QLatin1StringView(control.toLatin1()))->trigger();
        });
        // If a way out does not end the loop, this ends it after 10 seconds with code 99, so the
        // test fails on the exit code instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(99);
        });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!timedOut);
        QVERIFY(!window.isVisible());
        // An icon left behind would outlast the window, so it must be gone whether or not it was
        // shown at the start.
        QVERIFY(!app.trayIcon().isShown());
    }

    // The tray menu's Sync returns once its sync has started: the tray's guard is free again
    // while the sync waits for its connection, so a click on the icon restores the window and
    // takes the icon away at once, and the sync goes on.
    void aClickOnTheIconDuringATraySyncsWaitRestoresTheWindow() {
        BlackholeListener blackhole;
        QVERIFY(blackhole.start());
        MainWindowApp app(optionsAgainst(blackhole));
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("tray-sync.dat")).toStdString();
        app.tray().HideToTray();
        QTimer::singleShot(0, &app.window(),
                           [&] { app.window().action(QLatin1StringView("mnuSync"))->trigger(); });
        // Both begin with the values that fail, so the test cannot pass if the queued click never
        // ran.
        bool busy = true, iconStayed = true;
        QString status;
        // By 500 ms the sync has started and is waiting for a connection that does not complete,
        // which the status "Connecting..." confirms. The state is read right after the click,
        // before another event can change it.
        QTimer::singleShot(500, &app.window(), [&] {
            app.trayIcon().activated(TrayIcon::Activation::Primary);
            busy = app.tray().TrayBusy;
            iconStayed = app.trayIcon().isShown();
            status = QString::fromStdString(app.window().text(Field::Status));
            app.window().close();
        });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(status, QStringLiteral("Connecting..."));
        QVERIFY(!busy);
        QVERIFY(!iconStayed);
        QVERIFY(!app.tray().iconShown());
        // The click was acted on and not dropped, so it is the last activation the tray remembers.
        QCOMPARE(app.tray().TrayMessage, TrayIcon::Activation::Primary);
    }

    // The tray menu's Sync shows the window with its clock running, not the time at which it
    // went into the tray.
    void theTraySyncShowsTheWindowWithItsClockRunning() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("tray-sync-clock.dat")).toStdString();
        FrmMain& window = app.window();
        window.setWindowState(Qt::WindowMinimized);
        app.tray().HideToTray();
        window.tmrTime()->stop();
        // A text no clock would produce, so any change from it proves that the label was
        // refreshed.
        window.setText(Field::Time, "the time it was minimised");
        window.action(QLatin1StringView("mnuSync"))->trigger();
        QTRY_VERIFY(window.isVisible());
        QVERIFY(window.tmrTime()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromStdString(window.text(Field::Time)) !=
                                     QStringLiteral("the time it was minimised"),
                                 3000);
        // The tray's Sync brings the window up but leaves the icon, unlike a click on the icon,
        // which takes it away.
        QVERIFY(app.trayIcon().isShown());
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(window.text(Field::Status)),
                                  QStringLiteral("Query Complete"), 10000);
    }

    // A message box closing while the window is hidden must not end the program, as it would
    // when Qt ends the program with its last visible window.
    void aBoxClosingWhileTheWindowIsHiddenKeepsTheProgram() {
        MainWindowApp app(options());
        QVERIFY(app.start());
        app.tray().HideToTray();
        QVERIFY(!app.window().isVisible());
        // A box of its own, as the About window or a box from start-up would be.
        WidgetMessageBox messages(QString::fromUtf8(ApplicationTexts::Title.data(),
                                                    qsizetype(ApplicationTexts::Title.size())));
        BoxCatcher box;
        QTimer::singleShot(0, &app.window(), [&] {
            box.arm();
            messages.show("while hidden");
            // The 300 ms leave time for a quit caused by the closing box to arrive first. That
            // would end the loop with 0, so 42 shows that the program was still running when this
            // timer fired.
            QTimer::singleShot(300, [] { QCoreApplication::exit(42); });
        });
        QCOMPARE(QApplication::exec(), 42);
        QVERIFY(box.seen);
    }

    // The tray menu's items run while a Sync chosen from it waits for its connection: the
    // guard is held only while an item runs, and the Sync item returns once its sync started.
    void trayMenuItemsRunWhileATraySyncWaits() {
        BlackholeListener blackhole;
        QVERIFY(blackhole.start());
        MainWindowApp app(optionsAgainst(blackhole));
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("tray-items.dat")).toStdString();
        app.tray().HideToTray();
        QAction* traySync = app.window().action(QLatin1StringView("mnuSync"));
        QAction* trayHourly = app.window().action(QLatin1StringView("mnuHour"));
        QAction* trayClose = app.window().action(QLatin1StringView("mnuClose"));
        QTimer::singleShot(0, &app.window(), [&] { traySync->trigger(); });
        bool marked = false;
        QString status;
        QTimer::singleShot(400, &app.window(), [&] {
            // The item takes effect during the wait: its mark is read at once, before Close ends
            // the loop.
            trayHourly->trigger();
            marked = trayHourly->isChecked();
            status = QString::fromStdString(app.window().text(Field::Status));
            trayClose->trigger();
        });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(status, QStringLiteral("Connecting..."));
        QVERIFY(marked);
        QVERIFY(!app.tray().iconShown());
        // A sync that is cut off by the program closing writes no entry, so the file was never
        // created.
        QVERIFY(!QFile::exists(QString::fromStdString(app.log().LogPath)));
    }

    // Tools > Precise Sync shows its progress in the status; the Sync button (then reading
    // Cancel) cancels it, as the command itself would.
    void theSyncButtonCancelsAPreciseSync() {
        BlackholeListener blackhole;
        QVERIFY(blackhole.start());
        MainWindowApp app(optionsAgainst(blackhole));
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("precise.dat")).toStdString();
        QAction* precise = app.window().action(QLatin1StringView("mnuPreciseSync"));
        QCOMPARE(precise->text(), QStringLiteral("&Precise Sync"));
        QString status, caption;
        QTimer::singleShot(0, &app.window(), [&] { precise->trigger(); });
        // Status and caption are read while the precise sync is still waiting; the click then
        // cancels it before the window closes. In the other order the sync would end quietly and
        // leave no entry.
        QTimer::singleShot(300, &app.window(), [&] {
            status = QString::fromStdString(app.window().text(Field::Status));
            caption = app.window().cmdSync()->text();
            app.window().cmdSync()->click();
            app.window().close();
        });
        QCOMPARE(QApplication::exec(), 0);
        // The listener never answers, so none of the 8 queries has been counted.
        QCOMPARE(status, QStringLiteral("Precise Sync: 0 of 8"));
        QCOMPARE(caption, QStringLiteral("Cancel"));
        QCOMPARE(QString::fromStdString(app.window().text(Field::Status)),
                 QStringLiteral("Connection Aborted"));
        QCOMPARE(app.window().cmdSync()->text(), QStringLiteral("Sync"));
        QFile log(QString::fromStdString(app.log().LogPath));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log's wording is longer than the status: it adds that the user aborted. The line
        // breaks on both sides show that the text stands on a line of its own.
        QVERIFY(log.readAll().contains("\r\n    Connection Aborted by User\r\n"));
    }

    // A screen reader is told how either sync ended, as the fields show it, a cancelled one too.
    void theOutcomeOfEitherSyncIsTold_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("one-query sync") << "cmdSync";
        QTest::newRow("precise sync") << "mnuPreciseSync";
    }
    void theOutcomeOfEitherSyncIsTold() {
        QFETCH(QString, command);
        BlackholeListener blackhole;
        QVERIFY(blackhole.start());
        MainWindowApp app(optionsAgainst(blackhole));
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        app.log().LogPath = logs_.filePath(QStringLiteral("told.dat")).toStdString();
        QTimer::singleShot(0, &app.window(), [&] {
            if (command == QLatin1StringView("cmdSync"))
                app.window().cmdSync()->click();
            else
                app.window().action(QLatin1StringView("mnuPreciseSync"))->trigger();
        });
        QString caption;
        // For the one-query row this is the second click on the same button: the first started the
        // sync and turned the caption to Cancel. For the precise row it is the first click.
        QTimer::singleShot(300, &app.window(), [&] {
            caption = app.window().cmdSync()->text();
            app.window().cmdSync()->click();
            app.window().close();
        });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(caption, QStringLiteral("Cancel"));
        // The notice puts status and difference into one sentence pair. The difference is still
        // the placeholder, as no time was received.
        QCOMPARE(app.window().notice()->text(),
                 QStringLiteral("Status: Connection Aborted. Time Difference: --"));
    }

    void closingDuringAWaitEndsItQuietly() {
        BlackholeListener blackhole;
        QVERIFY(blackhole.start());
        MainWindowApp app(optionsAgainst(blackhole));
        QVERIFY(app.start());
        app.log().LogPath = logs_.filePath(QStringLiteral("closed.dat")).toStdString();
        QTimer::singleShot(0, &app.window(), [&] { app.window().cmdSync()->click(); });
        QTimer::singleShot(300, &app.window(), [&] { app.window().close(); });
        QCOMPARE(QApplication::exec(), 0);
        // Closing is not cancelling: the status stays as it was during the wait instead of turning
        // to "Connection Aborted", and no log entry is written.
        QCOMPARE(QString::fromStdString(app.window().text(Field::Status)),
                 QStringLiteral("Connecting..."));
        QVERIFY(!QFile::exists(QString::fromStdString(app.log().LogPath)));
    }
};

// Creates the QApplication that the widgets need before it runs the test functions. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestMainWindowApp)
#include "tst_mainwindowapp.moc"
