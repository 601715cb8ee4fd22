/*
 * Runs the start-up steps against faked services and checks what reaches the caption, the display,
 * the log and the message boxes. Form_Load works out the version text and switches logging on,
 * then acts on the answer of the instance lock. A second instance ends the program there, a lock
 * error still shows the window but skips the remaining steps, and otherwise the display and the
 * log path are filled in. The fakes have to be set up before that one call.
 */
#include "fakes/FakeSync.h"
#include "view/Startup.h"

#include <QTest>

using namespace quellmoor::platform;
using namespace quellmoor::ui;
using namespace quellmoor::view;
using namespace quellmoor::fakes;

using Field = DisplayFields::Field;

namespace {
// Answers each acquire() with what the test put into answer: true in first place stands for
// another running instance, the second place carries the text of a lock error.
class FakeInstanceLock : public InstanceLock {
public:
    Check acquire() override {
        ++calls;
        return answer;
    }
    Check answer;
    int calls = 0;
};

// The startup member comes last because it is built from the members above it, and its caption
// callback writes into this rig.
struct Rig : FakeSync {
    Rig()
        : FakeSync(QDateTime(QDate(2026, 3, 5), QTime(14, 5, 9))),
          startup({locale, clock, lock, messages, display, logMark, log, sync,
                   [this](const std::string& text) { caption = QString::fromStdString(text); },
                   [] { return std::string("/opt/My Tools/"); }}) {
        // Switched off first, so that a test which finds logging on knows that Form_Load did it.
        log.LogEnabled = false;
    }
    MemoryCheckMark logMark;
    FakeInstanceLock lock;
    QString caption;
    Startup startup;
};
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstStartSetsEverything() {
        Rig rig;
        QCOMPARE(rig.startup.Form_Load(), Startup::Result::ShowWindow);
        QCOMPARE(rig.caption, QStringLiteral("Quellmoor v3.7"));
        QVERIFY(rig.log.LogEnabled);
        QVERIFY(rig.logMark.isChecked());
        QCOMPARE(QString::fromStdString(rig.display.text(Field::LastUpdated)), QStringLiteral("_"));
        QCOMPARE(QString::fromStdString(rig.display.text(Field::Difference)), QStringLiteral("--"));
        QCOMPARE(QString::fromStdString(rig.display.text(Field::TimeZone)),
                 QStringLiteral("Central European Standard Time"));
        QCOMPARE(rig.sync.TimeZoneName, QStringLiteral("Central European Standard Time"));
        // The time is there without any timer tick, so Form_Load shows it itself.
        QCOMPARE(QString::fromStdString(rig.display.text(Field::Time)),
                 QStringLiteral("2:05:09 PM"));
        QCOMPARE(QString::fromStdString(rig.display.text(Field::Status)), QString());
        QCOMPARE(rig.log.LogPath, QStringLiteral("/opt/My Tools/log.dat"));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    // The monetary separator wins; if it is empty the numeric one is used, and a point if both are
    // empty. A failed query differs from an empty answer: nothing is put between the digits, which
    // gives v37.
    void captionFollowsDecimalSeparator_data() {
        QTest::addColumn<QString>("monetary");
        QTest::addColumn<QString>("numeric");
        QTest::addColumn<bool>("queryFails");
        QTest::addColumn<QString>("caption");
        QTest::newRow("point") << "."
                               << "." << false << "Quellmoor v3.7";
        QTest::newRow("comma") << ","
                               << "." << false << "Quellmoor v3,7";
        QTest::newRow("beyond ASCII") << "\u066B"
                                      << "." << false << "Quellmoor v3\u066B7";
        QTest::newRow("no monetary one, as in C") << ""
                                                  << "." << false << "Quellmoor v3.7";
        QTest::newRow("no monetary one, numeric comma") << ""
                                                        << "," << false << "Quellmoor v3,7";
        QTest::newRow("neither") << ""
                                 << "" << false << "Quellmoor v3.7";
        QTest::newRow("failed query") << "."
                                      << "." << true << "Quellmoor v37";
    }
    void captionFollowsDecimalSeparator() {
        QFETCH(QString, monetary);
        QFETCH(QString, numeric);
        QFETCH(bool, queryFails);
        QFETCH(QString, caption);
        Rig rig;
        rig.locale.monetarySeparator = monetary.toStdString();
        rig.locale.numericSeparator = numeric.toStdString();
        rig.locale.failQueries = queryFails;
        rig.startup.Form_Load();
        QCOMPARE(rig.caption, caption);
    }

    void secondStartSaysSoAndEnds() {
        Rig rig;
        // The comma shows that the message carries the localized version text, which must
        // therefore be ready before the box is shown.
        rig.locale.monetarySeparator = std::string(",");
        rig.lock.answer = {true, std::nullopt};
        QCOMPARE(rig.startup.Form_Load(), Startup::Result::EndProgram);
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown.at(0).text,
                 QStringLiteral("Quellmoor v3,7 is already running."));
        QCOMPARE(rig.messages.shown.at(0).title, QString());
        QCOMPARE(rig.messages.shown.at(0).icon, MessageBox::Icon::None);
        QVERIFY(rig.messages.shown.at(0).systemModal);
        // Nothing after the check ran.
        QCOMPARE(QString::fromStdString(rig.display.text(Field::LastUpdated)), QString());
        QCOMPARE(rig.log.LogPath, QString());
    }

    void lockErrorIsShownAndStopsTheRest() {
        Rig rig;
        // No other instance was reported, only an error, so the program still starts, and the text
        // appears in an ordinary box rather than a system-modal one.
        rig.lock.answer = {false, "/run/user/1/quellmoor.lock: Permission denied"};
        QCOMPARE(rig.startup.Form_Load(), Startup::Result::ShowWindow);
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown.at(0).text,
                 QStringLiteral("/run/user/1/quellmoor.lock: Permission denied"));
        QVERIFY(!rig.messages.shown.at(0).systemModal);
        QCOMPARE(rig.caption, QStringLiteral("Quellmoor v3.7"));
        QCOMPARE(QString::fromStdString(rig.display.text(Field::LastUpdated)), QString());
        QCOMPARE(rig.log.LogPath, QString());
        // Logging is on, and the menu says so, although the steps after the lock never ran.
        QVERIFY(rig.log.LogEnabled);
        QVERIFY(rig.logMark.isChecked());
    }

    // A tick reads the clock afresh and needs no Form_Load before it.
    void clockTickShowsLongTime() {
        Rig rig;
        rig.startup.tmrTime_Timer();
        QCOMPARE(QString::fromStdString(rig.display.text(Field::Time)),
                 QStringLiteral("2:05:09 PM"));
        rig.clock.advanceMs(1000);
        rig.startup.tmrTime_Timer();
        QCOMPARE(QString::fromStdString(rig.display.text(Field::Time)),
                 QStringLiteral("2:05:10 PM"));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
