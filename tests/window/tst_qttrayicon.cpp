#include "fakes/FakeTray.h"
#include "fakes/Fakes.h"

#include "view/MainWindowTray.h"
#include "window/QtTrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace quellmoor::ui;
using namespace quellmoor::view;
using namespace quellmoor::window;
using namespace quellmoor::fakes;

using Reason = QSystemTrayIcon::ActivationReason;
using Activation = TrayIcon::Activation;

class TestQtTrayIcon : public QObject {
    Q_OBJECT
private slots:
    void qtReasonsBecomeActivations_data() {
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<Activation>("activation");
        QTest::newRow("left click, or a panel's Activate")
            << QSystemTrayIcon::Trigger << Activation::Primary;
        QTest::newRow("right click") << QSystemTrayIcon::Context << Activation::MenuRequested;
        QTest::newRow("second press of a double click")
            << QSystemTrayIcon::DoubleClick << Activation::DoubleClick;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << Activation::MiddleClick;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown << Activation::Other;
    }
    void qtReasonsBecomeActivations() {
        QFETCH(Reason, reason);
        QFETCH(Activation, activation);
        QCOMPARE(QtTrayIcon::activationFor(reason), activation);
    }

    // Qt reports a double click on the icon as Trigger for its first press and DoubleClick for
    // its second: the window comes back once, and the second press does nothing more.
    void aDoubleClickRestoresOnce() {
        FakeTrayIcon tray;
        FakeTrayWindow window;
        FakeTimer iconCheck;
        MainWindowTray logic({tray, window, [] {}, iconCheck});
        window.state = TrayWindow::State::Minimised;
        logic.Form_Resize();
        for (Reason reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick})
            logic.TrayIcon_MouseMessage(QtTrayIcon::activationFor(reason));
        QCOMPARE(window.shows, 1);
        QCOMPARE(tray.removes, 1);
        QVERIFY(window.visible);
        QVERIFY(!tray.present);
    }

    void theIconCarriesTheTipPictureAndMenu() {
        QMenu menu;
        QtTrayIcon tray(&menu);
        QIcon picture(QPixmap(16, 16));
        tray.add({picture, "Quellmoor v3.7"});
        tray.add({picture, "Quellmoor v3.7"});
        QSystemTrayIcon* icon = tray.systemTrayIcon();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QVERIFY(tray.isShown());
        QCOMPARE(icon->toolTip(), QStringLiteral("Quellmoor v3.7"));
        QCOMPARE(icon->icon().cacheKey(), picture.cacheKey());
        QCOMPARE(icon->contextMenu(), &menu);
        tray.remove();
        QVERIFY(!icon->isVisible());
        QVERIFY(!tray.isShown());
    }

    // The tip arrives in UTF-8 and is shown as the characters it spells; a picture of a kind
    // the tray does not know leaves the icon without one rather than misreading it.
    void theTipIsUtf8AndAForeignPictureIsNone() {
        QMenu menu;
        QtTrayIcon tray(&menu);
        tray.add({std::string("not a picture"), "Quellmoor v3\xD9\xAB"
                                                "7 \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90"});
        QSystemTrayIcon* icon = tray.systemTrayIcon();
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Quellmoor v3\u066B7 \u2013 \u6642 ") +
                                      QChar(0xD83D) + QChar(0xDD50));
        QVERIFY(icon->icon().isNull());
    }

    // Qt's activations reach whoever listens, once Qt's queued report is delivered, and only
    // for as long as the subscription is held.
    void activationsReachTheSubscribers() {
        QMenu menu;
        QtTrayIcon tray(&menu);
        tray.add({QIcon(QPixmap(16, 16)), "Quellmoor v3.7"});
        QSystemTrayIcon* icon = tray.systemTrayIcon();
        QVERIFY(icon);
        QList<Activation> heard;
        quellmoor::base::Subscription listening =
            tray.activated.connect([&](Activation activation) { heard.append(activation); });
        emit icon->activated(QSystemTrayIcon::Context);
        QVERIFY(heard.isEmpty());
        QCoreApplication::sendPostedEvents();
        emit icon->activated(QSystemTrayIcon::Trigger);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(heard, QList<Activation>({Activation::MenuRequested, Activation::Primary}));
        listening.end();
        emit icon->activated(QSystemTrayIcon::Context);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(heard.size(), 2);
    }

    // Qt settles the kind of its tray icons for good with its first one, so none is made before
    // the icon is first shown: a panel that starts later still gets it.
    void noQtIconIsMadeBeforeTheFirstShow() {
        QMenu menu;
        QtTrayIcon tray(&menu);
        QVERIFY(!tray.isSystemTrayAvailable());
        tray.remove();
        QVERIFY(!tray.systemTrayIcon());
        QVERIFY(!tray.isShown());
    }
};

QTEST_MAIN(TestQtTrayIcon)
#include "tst_qttrayicon.moc"
