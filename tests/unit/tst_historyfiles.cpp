/*
 * Checks what is said about a history on a real file system that is absent, empty or full of
 * unusable lines, or has a folder in its place. SyncHistory::read takes the path, and
 * HistorySummary::of turns the reading into a problem text that must name that path.
 */
#include "log/HistorySummary.h"
#include "log/SyncHistory.h"
#include "platform/linux/PosixLogFileSystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quellmoor::platform;
using namespace quellmoor::log;

// The history read from the system's own files; the rest of its reading is tried over the
// core's fakes.
class TestHistoryFiles : public QObject {
    Q_OBJECT
private slots:
    void summaryTellsWhatIsWrong_data() {
        QTest::addColumn<QByteArray>("content"); // "missing": no file at all
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray("missing") << QStringLiteral("There is no history");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("holds no syncs yet");
        // The literal is split after \x7f because the E would otherwise be read as another hex
        // digit.
        QTest::newRow("damaged throughout") << QByteArray("\x7f"
                                                          "ELF\n{\"utc\":\n")
                                            << QStringLiteral("damaged");
    }
    void summaryTellsWhatIsWrong() {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        PosixLogFileSystem posix;
        const QString path = folder.filePath(QStringLiteral("history.jsonl"));
        // The marker keeps an absent file apart from an empty one. Leaving the block closes the
        // file, so its content is written out before the read below.
        if (content != "missing") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const HistorySummary summary =
            HistorySummary::of(SyncHistory::read(posix, path.toStdString()), path.toStdString());
        QVERIFY(summary.problem);
        const QString told = QString::fromStdString(*summary.problem);
        QVERIFY2(told.contains(problem), qPrintable(told));
        QVERIFY(told.contains(path));
    }

    void folderInPlaceOfTheFileCannotBeRead() {
        QTemporaryDir folder;
        PosixLogFileSystem posix;
        // Linux lets a folder be opened for reading and fails the read with EISDIR; that must not
        // pass for an empty history.
        const HistoryReading read = SyncHistory::read(posix, folder.path().toStdString());
        QCOMPARE(read.found, HistoryReading::Found::Unreadable);
        QVERIFY(!read.error.empty());
    }
};

QTEST_GUILESS_MAIN(TestHistoryFiles)
#include "tst_historyfiles.moc"
