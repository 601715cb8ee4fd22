/*
 * Runs the tray logic of the main window against fakes for icon, window and timer, and compares
 * what a user would see with the expected state. Each test builds its own Program, whose helpers
 * turn user actions into calls on the logic, and reads the result back through seen() and the
 * counters of the fakes. The data tables name a starting state and an event as strings, which
 * enter() and act() translate. Hooks that run inside the menu or inside a sync act while the logic
 * is still busy, so re-entry is tested with plain nested calls.
 */
#include "fakes/FakeTray.h"
#include "fakes/Fakes.h"

#include "view/MainWindowTray.h"

#include <QTest>

using namespace quellmoor::ui;
using namespace quellmoor::view;
using namespace quellmoor::fakes;

using State = TrayWindow::State;
using Activation = TrayIcon::Activation;

namespace {
// What can be seen of the program: the window with its task-bar entry, the icon and the clock.
struct Seen {
    bool window, icon, clock;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// QCOMPARE finds this by argument-dependent lookup when it reports a mismatch, so it must stay in
// the namespace of Seen. Qt Test frees the result with delete[], which is why it comes from
// qstrdup. Shown prints as "window shown, icon no, clock running".
char* toString(const Seen& seen) {
    return qstrdup(QByteArray("window ") + (seen.window ? "shown" : "hidden") + ", icon " +
                   (seen.icon ? "yes" : "no") + ", clock " + (seen.clock ? "running" : "stopped"));
}

// The values are positional: window, icon, clock. In these three states the clock runs exactly
// when the window is visible, so a test that compares with one of them also checks that hiding
// stops the clock and showing starts it.
const Seen Shown{true, false, true};
const Seen InTheTray{false, true, false};
// After the tray menu's Sync: the window is up and its clock runs, the icon stays.
const Seen ShownWithIcon{true, true, true};

// Member order matters: logic is built from the fakes and from a lambda that uses syncs and
// duringSync, so it comes last and is destroyed first. The lambda captures this, so a copied or
// moved Program would still count its syncs in the old one.
struct Program {
    FakeTrayIcon tray;
    FakeTrayWindow window;
    FakeTimer iconCheck;
    int syncs = 0;
    std::function<void()> duringSync;
    MainWindowTray logic{{tray, window,
                          [this] {
                              // Counted before the hook runs, so a sync started from within the
                              // hook would show up as a second one.
                              ++syncs;
                              // Calling an empty std::function throws, and tests that do not look
                              // inside a sync leave the hook empty.
                              if (duringSync)
                                  duringSync();
                          },
                          iconCheck}};

    // Minimising on the task bar is not part of this picture: such a window still counts as shown,
    // with its clock running. Tests that care compare window.state as well.
    Seen seen() const { return {window.visible, tray.present, window.clockTimer}; }

    // What the wiring does for each of the user's actions.
    void minimise() {
        // The state has to be set first, because Form_Resize takes no argument and can learn of
        // the minimising only from the window.
        window.state = State::Minimised;
        logic.Form_Resize();
    }
    void click(Activation activation) { logic.TrayIcon_MouseMessage(activation); }
    void pickOpen() {
        // Menu items go through runTrayMenuItem instead of calling the handler directly, so that
        // the busy guard applies to them as it does to clicks on the icon.
        logic.runTrayMenuItem([this] { logic.mnuOpen_Click(); });
    }
    void pickSync() {
        logic.runTrayMenuItem([this] { logic.mnuSync_Click(); });
    }
    void close() { logic.Form_QueryUnload(); }
    // A right click on the icon, and in the menu it opens, whatever is given.
    void rightClickThen(std::function<void()> inMenu) {
        // The menu opens and closes within the click call, so the hook must be in place before it.
        // A null inMenu gives a menu in which nothing is picked.
        window.onMenu = std::move(inMenu);
        click(Activation::MenuRequested);
        // The hooks passed in capture locals of the test by reference, so none may be left behind
        // for a later right click to run.
        window.onMenu = nullptr;
    }

    // Only two names have a branch. "shown" needs none, since a new Program already starts with
    // its window up, and any other name would act the same.
    void enter(const QString& state) {
        if (state == QLatin1StringView("in the tray")) {
            minimise();
        } else if (state == QLatin1StringView("shown with icon")) {
            // Sync picked in the tray brings the window up but leaves the icon, which is the only
            // way these tests reach this state. It costs one sync, which the expected counts must
            // include.
            minimise();
            pickSync();
        }
    }

    // The QFAIL at the end records the failure but returns only from this function, so the calling
    // test goes on to its own comparisons.
    void act(const QString& event) {
        if (event == QLatin1StringView("minimise"))
            minimise();
        else if (event == QLatin1StringView("left press"))
            click(Activation::Primary);
        else if (event == QLatin1StringView("Open"))
            pickOpen();
        else if (event == QLatin1StringView("Sync"))
            pickSync();
        else if (event == QLatin1StringView("right click, Open"))
            rightClickThen([this] { pickOpen(); });
        else if (event == QLatin1StringView("right click, Sync"))
            rightClickThen([this] { pickSync(); });
        else if (event == QLatin1StringView("right click, nothing"))
            rightClickThen(nullptr);
        else if (event == QLatin1StringView("double click"))
            for (Activation activation : {Activation::Primary, Activation::DoubleClick})
                click(activation);
        else if (event == QLatin1StringView("other messages"))
            for (Activation activation :
                 {Activation::DoubleClick, Activation::MiddleClick, Activation::Other})
                click(activation);
        else
            QFAIL("unknown event");
    }
};
} // namespace

class TestMainWindowTray : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("event");
        QTest::addColumn<Seen>("expected");
        // The total for the whole row, with the sync that enter() may have needed. "with icon,
        // Sync" expects 2: one to reach the state and one for the event.
        QTest::addColumn<int>("syncs");

        QTest::newRow("shown, minimise") << "shown"
                                         << "minimise" << InTheTray << 0;
        QTest::newRow("shown, other messages") << "shown"
                                               << "other messages" << Shown << 0;

        const QString tray = QStringLiteral("in the tray");
        QTest::newRow("tray, left press") << tray << "left press" << Shown << 0;
        QTest::newRow("tray, Open") << tray << "Open" << Shown << 0;
        QTest::newRow("tray, right click, Open") << tray << "right click, Open" << Shown << 0;
        QTest::newRow("tray, Sync") << tray << "Sync" << ShownWithIcon << 1;
        QTest::newRow("tray, right click, Sync")
            << tray << "right click, Sync" << ShownWithIcon << 1;
        QTest::newRow("tray, right click, nothing")
            << tray << "right click, nothing" << InTheTray << 0;
        // The Primary press that comes first already restores the window. The DoubleClick after it
        // must change nothing.
        QTest::newRow("tray, double click") << tray << "double click" << Shown << 0;
        QTest::newRow("tray, other messages") << tray << "other messages" << InTheTray << 0;

        const QString withIcon = QStringLiteral("shown with icon");
        QTest::newRow("with icon, left press") << withIcon << "left press" << Shown << 1;
        QTest::newRow("with icon, Open") << withIcon << "Open" << Shown << 1;
        QTest::newRow("with icon, minimise") << withIcon << "minimise" << InTheTray << 1;
        QTest::newRow("with icon, Sync") << withIcon << "Sync" << ShownWithIcon << 2;
        QTest::newRow("with icon, right click, Sync")
            << withIcon << "right click, Sync" << ShownWithIcon << 2;
        QTest::newRow("with icon, right click, nothing")
            << withIcon << "right click, nothing" << ShownWithIcon << 1;
        QTest::newRow("with icon, other messages")
            << withIcon << "other messages" << ShownWithIcon << 1;
    }

    void stateTable() {
        QFETCH(QString, from);
        QFETCH(QString, event);
        QFETCH(Seen, expected);
        QFETCH(int, syncs);
        Program program;
        program.enter(from);
        program.act(event);
        QCOMPARE(program.seen(), expected);
        QCOMPARE(program.syncs, syncs);
        // Whether hidden or shown, the window is in its normal state: it comes back normal.
        QCOMPARE(program.window.state, State::Normal);
        // A guard left set would make the icon deaf to later clicks, so every row checks that it
        // was released.
        QVERIFY(!program.logic.TrayBusy);
    }

    void minimisingPutsTheCaptionAndPictureIntoTheTray() {
        Program program;
        program.window.caption_ = QStringLiteral("Quellmoor v3,7");
        program.minimise();
        QCOMPARE(program.tray.shownTip(), QStringLiteral("Quellmoor v3,7"));
        QCOMPARE(program.tray.shownPicture(), QStringLiteral("clock picture"));
        // The caption is read at every hide, and the tip holds at most 63 characters.
        program.click(Activation::Primary);
        // Seven characters over the limit, and different from the first caption, so a tip kept
        // from the earlier hide would fail here.
        program.window.caption_ = QString(70, u'x');
        program.minimise();
        QCOMPARE(program.tray.shownTip(), QString(63, u'x'));
    }

    // The tip is cut after 63 characters, not bytes, and keeps each character whole.
    void theTipKeepsCharactersBeyondAscii_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");
        QTest::newRow("short") << QStringLiteral("Quellmoor v3\u066B7 \u2013 Zeit f\u00FCr alle")
                               << QStringLiteral("Quellmoor v3\u066B7 \u2013 Zeit f\u00FCr alle");
        QTest::newRow("two-byte, cut") << QString(70, u'\u00E4') << QString(63, u'\u00E4');
        QTest::newRow("three-byte, cut") << QString(64, u'\u6642') << QString(63, u'\u6642');
        // This character takes two UTF-16 units in a QString. The 63 kept are 126 units; a cut
        // after 63 units would keep 31 whole clock faces and half of another.
        const QString clockFace = QStringLiteral("\U0001F550");
        QTest::newRow("four-byte, cut") << clockFace.repeated(64) << clockFace.repeated(63);
    }
    void theTipKeepsCharactersBeyondAscii() {
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        Program program;
        program.window.caption_ = caption;
        program.minimise();
        QCOMPARE(program.tray.shownTip(), tip);
        // toStdString encodes as UTF-8, so this compares the stored bytes: 126 for the two-byte
        // row, 189 for the three-byte row and 252 for the four-byte row.
        QCOMPARE(program.tray.shown.szTip, tip.toStdString());
    }

    void minimisingAfterATraySyncKeepsTheOneIcon() {
        Program program;
        program.minimise();
        program.pickSync();
        program.minimise();
        // The second hide adds the icon again without removing it first. A single press must still
        // be enough to take it away.
        QCOMPARE(program.tray.adds, 2);
        QCOMPARE(program.tray.removes, 0);
        QVERIFY(program.tray.present);
        program.click(Activation::Primary);
        QVERIFY(!program.tray.present);
        QCOMPARE(program.seen(), Shown);
    }

    // While the menu is up, clicks on the icon are noted and otherwise ignored.
    void clicksWhileTheMenuIsOpenAreIgnored() {
        Program program;
        program.minimise();
        QList<Activation> decoded;
        // A QVERIFY or QCOMPARE that fails in here leaves only the lambda, so the checks after the
        // right click run in any case.
        program.rightClickThen([&] {
            for (Activation activation : {Activation::Primary, Activation::MenuRequested}) {
                program.click(activation);
                // The message is stored even when the click is ignored, so it must be noted before
                // the guard turns the click away.
                decoded.append(program.logic.TrayMessage);
                QVERIFY(program.logic.TrayBusy);
            }
            QCOMPARE(program.seen(), InTheTray);
            // Still 1 although MenuRequested has now been sent twice: the one sent from inside the
            // menu opened no second menu.
            QCOMPARE(program.window.menus, 1);
        });
        QCOMPARE(decoded, QList<Activation>({Activation::Primary, Activation::MenuRequested}));
        QCOMPARE(program.seen(), InTheTray);
        QVERIFY(!program.logic.TrayBusy);
        // Once the menu has closed, the icon answers again.
        program.click(Activation::Primary);
        QCOMPARE(program.seen(), Shown);
    }

    // Through the accessibility bus an item is pressed without closing the menu, so several
    // can be pressed while it stays up: each one runs once the one before it has ended.
    void itemsPressedInAMenuThatStaysUpRunInTurn() {
        Program program;
        program.minimise();
        int marks = 0;
        program.rightClickThen([&] {
            program.logic.runTrayMenuItem([&] { ++marks; });
            program.pickSync();
            QVERIFY(program.logic.TrayBusy);
        });
        // Checked only after the right click has returned, so the test does not depend on whether
        // an item runs at once or when the menu closes. Both items must have run exactly once.
        QCOMPARE(marks, 1);
        QCOMPARE(program.syncs, 1);
        QCOMPARE(program.seen(), ShownWithIcon);
        QVERIFY(!program.logic.TrayBusy);
    }

    // A menu the panel draws itself runs its item with no click reported first: the item
    // holds the guard the same way.
    void traySyncWhileHiddenHoldsTheGuardDuringItsWait_data() {
        QTest::addColumn<bool>("fromRightClick");
        QTest::newRow("menu opened by a right click") << true;
        QTest::newRow("menu drawn by the panel") << false;
    }

    void traySyncWhileHiddenHoldsTheGuardDuringItsWait() {
        QFETCH(bool, fromRightClick);
        Program program;
        program.minimise();
        // Reset so that the count of 1 expected below belongs to the Sync alone.
        program.window.shows = 0;
        program.duringSync = [&] {
            // The window is up before the sync starts; the icon stays and the clock runs.
            QCOMPARE(program.seen(), ShownWithIcon);
            // Let through, these calls would remove the icon, open another menu or start a nested
            // sync, which would enter this hook again. The counts after the sync show that they
            // are dropped, not put off until it ends.
            program.click(Activation::Primary);
            program.click(Activation::MenuRequested);
            program.pickOpen();
            program.pickSync();
            QCOMPARE(program.seen(), ShownWithIcon);
        };
        if (fromRightClick)
            program.rightClickThen([&] { program.pickSync(); });
        else
            program.pickSync();
        QCOMPARE(program.syncs, 1);
        QCOMPARE(program.window.menus, fromRightClick ? 1 : 0);
        QCOMPARE(program.window.shows, 1);
        QCOMPARE(program.seen(), ShownWithIcon);
        QVERIFY(!program.logic.TrayBusy);
        // With the guard released, the same press that was ignored during the sync takes the icon
        // away.
        program.click(Activation::Primary);
        QCOMPARE(program.seen(), Shown);
    }

    void closingFromEachStateRemovesTheIcon_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("fromTrayMenu");
        QTest::newRow("shown") << "shown" << false;
        QTest::newRow("in the tray") << "in the tray" << false;
        QTest::newRow("in the tray, tray menu Close") << "in the tray" << true;
        QTest::newRow("shown with icon") << "shown with icon" << false;
        QTest::newRow("shown with icon, tray menu Close") << "shown with icon" << true;
    }

    void closingFromEachStateRemovesTheIcon() {
        QFETCH(QString, from);
        QFETCH(bool, fromTrayMenu);
        Program program;
        program.enter(from);
        // Taken after enter(), because reaching "shown with icon" has already brought the window
        // up once.
        const int shows = program.window.shows;
        if (fromTrayMenu)
            program.rightClickThen(
                [&] { program.logic.runTrayMenuItem([&] { program.close(); }); });
        else
            program.close();
        QVERIFY(!program.tray.present);
        // Expected from "shown" too, where no icon was ever added: closing asks for the removal
        // whatever the state. More than one removal is allowed.
        QVERIFY(program.tray.removes >= 1);
        // Closing does not bring the window up on its way out.
        QCOMPARE(program.window.shows, shows);
    }

    void withoutANotificationAreaMinimisingLeavesTheWindowMinimised() {
        Program program;
        program.tray.available = false;
        program.minimise();
        QCOMPARE(program.tray.adds, 0);
        // Shown here means present on the task bar with its clock running; the next line tells
        // that it is minimised.
        QCOMPARE(program.seen(), Shown);
        QCOMPARE(program.window.state, State::Minimised);
    }

    void aNotificationAreaGoingAwayGivesTheWindowBack_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<Seen>("expected");
        QTest::newRow("shown") << "shown" << Shown;
        QTest::newRow("in the tray") << "in the tray" << Shown;
        QTest::newRow("shown with icon") << "shown with icon" << Shown;
    }

    void aNotificationAreaGoingAwayGivesTheWindowBack() {
        QFETCH(QString, from);
        QFETCH(Seen, expected);
        Program program;
        program.enter(from);
        // The fake changes before the logic is told, so that both give the same answer if the
        // logic asks the icon during the call.
        program.tray.available = false;
        program.logic.trayAvailabilityChanged(false);
        QCOMPARE(program.seen(), expected);
        // When a panel comes back, the next minimise uses it again.
        program.tray.available = true;
        program.logic.trayAvailabilityChanged(true);
        // A returning notification area must not hide the window by itself; only the next minimise
        // does.
        QCOMPARE(program.seen(), expected);
        program.minimise();
        QCOMPARE(program.seen(), InTheTray);
    }

    // A moment after the window went into the tray, the icon is looked for. One that the
    // notification area took and does not show gives the window back, and minimising then
    // leaves the window minimised on the task bar.
    void anIconNobodySeesGivesTheWindowBack_data() {
        QTest::addColumn<bool>("inView");
        // An event that happens between going into the tray and the check, or empty for none.
        QTest::addColumn<QString>("before");
        QTest::addColumn<Seen>("expected");
        QTest::addColumn<bool>("minimisingHides");
        QTest::newRow("seen") << true << "" << InTheTray << true;
        QTest::newRow("not seen") << false << "" << Shown << false;
        QTest::newRow("not seen, after a tray Sync") << false << "Sync" << Shown << false;
        // The press has removed the icon before the check comes, so its absence says nothing about
        // the notification area. The next minimise therefore still uses the tray, unlike in the
        // two rows before.
        QTest::newRow("not seen, restored before the check")
            << false << "left press" << Shown << true;
    }

    void anIconNobodySeesGivesTheWindowBack() {
        QFETCH(bool, inView);
        QFETCH(QString, before);
        QFETCH(Seen, expected);
        QFETCH(bool, minimisingHides);
        Program program;
        program.tray.inView = inView;
        program.minimise();
        QVERIFY(program.iconCheck.isActive());
        QCOMPARE(program.iconCheck.interval, MainWindowTray::IconCheckMs);
        if (!before.isEmpty())
            program.act(before);
        // Stands in for waiting IconCheckMs, so the test needs no real time.
        program.iconCheck.fire();
        QCOMPARE(program.seen(), expected);
        QCOMPARE(program.window.state, State::Normal);

        // Compared as a difference, since the first minimise already added an icon. After an
        // unseen icon the count must not move: the logic does not even try.
        const int adds = program.tray.adds;
        program.minimise();
        QCOMPARE(program.tray.adds, adds + (minimisingHides ? 1 : 0));
        QCOMPARE(program.seen(), minimisingHides ? InTheTray : Shown);
        QCOMPARE(program.window.state, minimisingHides ? State::Normal : State::Minimised);
    }

    // The check comes while the user is in the icon's menu: the icon is evidently seen.
    void theCheckLeavesAnIconInUseAlone() {
        Program program;
        program.minimise();
        // Out of view would normally give the window back, so only the open menu can be what keeps
        // it in the tray here.
        program.tray.inView = false;
        program.rightClickThen([&] { program.iconCheck.fire(); });
        QCOMPARE(program.seen(), InTheTray);
    }

    // Once a notification area comes or goes, the next minimise tries the tray again.
    void anotherNotificationAreaIsTriedAfterAnUnseenIcon_data() {
        QTest::addColumn<bool>("available");
        QTest::newRow("one came") << true;
        QTest::newRow("one went, another came") << false;
    }

    void anotherNotificationAreaIsTriedAfterAnUnseenIcon() {
        QFETCH(bool, available);
        Program program;
        program.tray.inView = false;
        program.minimise();
        program.iconCheck.fire();
        program.window.state = State::Normal;
        // With true, an area arrives without one having gone. With false, one goes, and the second
        // call below reports the next one, so both rows end with an area available.
        program.logic.trayAvailabilityChanged(available);
        if (!available)
            program.logic.trayAvailabilityChanged(true);
        program.tray.inView = true;
        program.minimise();
        QCOMPARE(program.seen(), InTheTray);
        // The new icon gets its own check, which must find it in view and not fall back on the
        // earlier result.
        program.iconCheck.fire();
        QCOMPARE(program.seen(), InTheTray);
    }
};

// A main without a GUI application is enough because window, icon and timer are fakes. The moc
// include after it is needed since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMainWindowTray)
#include "tst_mainwindowtray.moc"
