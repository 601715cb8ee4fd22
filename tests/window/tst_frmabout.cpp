/*
 * Checks the About dialog twice over: built directly, to read its geometry, texts, fonts, flags
 * and position, and opened through mnuAbout_Click, to see it close and reopen. A new main window
 * is made before each test and deleted after it, and the dialogs take it as parent, caption source
 * and icon source. Expected rectangles are written at 96 dpi and scaled by the twips-per-pixel
 * ratio the environment announces. Tests that open the dialog modally must queue their actions
 * with whenAboutIsOpen first, because the click handler does not return until the dialog closes.
 */
#include "window/AboutWindowLayout.h"
#include "window/ClockIcon.h"
#include "window/FrmAbout.h"
#include "window/WindowTexts.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace quellmoor::window;

namespace {

// The ratio comes from the environment so one binary can run at several scale factors. Unset, it
// is 15, which is 1440 twips an inch over 96 pixels; text that is no number becomes 0.
double expectedTwipsPerPixel() {
    return qEnvironmentVariable("QUELLMOOR_EXPECTED_TWIPS_PER_PIXEL", QStringLiteral("15"))
        .toDouble();
}

// Pixels at 96 dpi; at 192 dpi every number doubles exactly.
QRect scaledFrom96Dpi(const QRect& at96) {
    // 7.5 has an exact binary form, so comparing with == holds. Any other ratio counts as 96 dpi.
    // With factor 2, QRect(8, 8, 265, 145) becomes QRect(16, 16, 530, 290).
    const int factor = expectedTwipsPerPixel() == 7.5 ? 2 : 1;
    return QRect(at96.topLeft() * factor, at96.size() * factor);
}

// Runs check on the About window once it is up and modal, then lets the test go on. The
// window is closed by whatever check does; a watchdog closes it if check does not.
void whenAboutIsOpen(std::function<void(FrmAbout*)> check) {
    // The zero timer fires from the event loop, which here is the one the modal dialog runs. If it
    // fires too early it queues itself again, carrying its own copy of check.
    QTimer::singleShot(0, [check] {
        auto* about = qobject_cast<FrmAbout*>(QApplication::activeModalWidget());
        // The cast gives null both when nothing is modal yet and when the modal widget is of
        // another type, and either way the wait goes on.
        if (!about) {
            whenAboutIsOpen(check);
            return;
        }
        // Passing about as the context drops the timer when the dialog is destroyed earlier;
        // otherwise the lambda would use a dangling pointer five seconds later.
        QTimer::singleShot(5000, about, [about] { about->reject(); });
        check(about);
    });
}

} // namespace

class TestFrmAbout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and before each data row, so a caption changed
    // in one test does not reach the next.
    void init() {
        mainWindow_ = new QMainWindow;
        mainWindow_->setWindowTitle(QStringLiteral("Quellmoor v3.7"));
        mainWindow_->setWindowIcon(clockIcon());
        mainWindow_->show();
    }
    void cleanup() { delete mainWindow_; }

    void convertsWithTheScreensRatio() {
        FrmAbout about(mainWindow_);
        QCOMPARE(about.twipsPerPixel(), expectedTwipsPerPixel());
        // The rectangle serves just to reuse the scaling: 284 x 192 stays so at 96 dpi and becomes
        // 568 x 384 at 192 dpi.
        QCOMPARE(about.size(), scaledFrom96Dpi(QRect(0, 0, 284, 192)).size());
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(about.minimumSize(), about.maximumSize());
    }

    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        // Positions are relative to the direct parent, so the container is checked along with the
        // geometry. Label1 at 16, 16 in Frame1, itself at 8, 8, lies at 24, 24 in the dialog.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("at96Dpi");
        QTest::newRow("Frame1") << "Frame1"
                                << "frmAbout" << QRect(8, 8, 265, 145);
        QTest::newRow("Label1") << "Label1"
                                << "Frame1" << QRect(16, 16, 225, 25);
        QTest::newRow("Label3") << "Label3"
                                << "Frame1" << QRect(8, 40, 249, 89);
        QTest::newRow("cmdOK") << "cmdOK"
                               << "frmAbout" << QRect(184, 160, 84, 23);
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(QRect, at96Dpi);
        FrmAbout about(mainWindow_);
        // findChild searches the whole tree below the dialog, so finding the control does not yet
        // prove which container holds it.
        auto* control = about.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), container);
        QCOMPARE(control->geometry(), scaledFrom96Dpi(at96Dpi));
    }

    void textsAtCreation() {
        FrmAbout about(mainWindow_);
        QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About Quellmoor"));
        // No icon of its own until loaded (what windowIcon() reads is borrowed from the parent).
        QVERIFY(!about.testAttribute(Qt::WA_SetWindowIcon));
        QCOMPARE(about.frame1()->title(), QStringLiteral("information..."));
        // The caption label stays empty until Form_Load fills it.
        QCOMPARE(about.label1()->text(), QString());
        QCOMPARE(about.cmdOK()->text(), QStringLiteral("OK"));
    }

    void aboutTextIsItsThreePieces() {
        QCOMPARE(AboutTexts::Description.size(), 204);
        QVERIFY(AboutTexts::Description.endsWith(QLatin1StringView("button.  Please test for "
                                                                   "bugs and report to ")));
        // The address is a macro set at build time, so the test asks just for an @ and then
        // expects the label to carry whatever was set.
        const QString address = QStringLiteral(QUELLMOOR_REPORT_ADDRESS);
        QVERIFY(address.contains(QLatin1Char('@')));
        FrmAbout about(mainWindow_);
        QCOMPARE(about.label3()->text(),
                 AboutTexts::Description + address + QStringLiteral("    Enjoy!"));
        QVERIFY(about.label3()->wordWrap());
        // Plain text keeps Qt from guessing that the paragraph or the address is markup.
        QCOMPARE(about.label3()->textFormat(), Qt::PlainText);
        QCOMPARE(about.label3()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        // The paragraph fits the label: wrapped at its width, no line is lost below it.
        QCOMPARE(about.label3()->heightForWidth(about.label3()->width()) <=
                     about.label3()->height(),
                 true);
    }

    void fontsAreTheWindowsAndTheFramesItalic() {
        FrmAbout about(mainWindow_);
        // Qt hands a parent's font down to its children, so the labels inside the italic frame are
        // upright only if they set that themselves. The loop below checks this.
        QVERIFY(about.frame1()->font().italic());
        QCOMPARE(about.frame1()->font().weight(), QFont::Normal);
        for (QWidget* control :
             {static_cast<QWidget*>(&about), static_cast<QWidget*>(about.label1()),
              static_cast<QWidget*>(about.label3()), static_cast<QWidget*>(about.cmdOK())}) {
            QVERIFY2(!control->font().italic(), qPrintable(control->objectName()));
            QCOMPARE(control->font().pointSizeF(), 8.25);
            QCOMPARE(QFontInfo(control->font()).styleHint(), QFont::SansSerif);
        }
    }

    void loadTakesTheMainWindowsCaptionAndIcon() {
        FrmAbout about(mainWindow_);
        about.Form_Load();
        QCOMPARE(about.windowTitle(), QStringLiteral("Quellmoor v3.7"));
        QCOMPARE(about.label1()->text(), QStringLiteral("Quellmoor v3.7"));
        QCOMPARE(about.label1()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // windowIcon() falls back to the parent's icon, so equal icons alone would prove nothing;
        // the attribute shows that the dialog has set its own.
        QVERIFY(about.testAttribute(Qt::WA_SetWindowIcon));
        QCOMPARE(about.windowIcon().cacheKey(), mainWindow_->windowIcon().cacheKey());
    }

    void dialogOfTheMainWindowWithoutResizeOrMinimise() {
        FrmAbout about(mainWindow_);
        QCOMPARE(about.parentWidget(), mainWindow_);
        QCOMPARE(about.windowModality(), Qt::ApplicationModal);
        const Qt::WindowFlags flags = about.windowFlags();
        // The type bits are masked out and compared whole, since Qt::Dialog includes the
        // Qt::Window bit and a simple bit test could not tell the two apart.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // A window with a transient parent gets no task-bar entry of its own.
        QCOMPARE(about.windowHandle()->transientParent(), mainWindow_->windowHandle());
    }

    void okIsDefaultAndHoldsTheFocus() {
        FrmAbout about(mainWindow_);
        about.show();
        // focusWidget() reports a widget only while the application has an active window, so
        // exposure alone would not be enough here.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QVERIFY(about.cmdOK()->isDefault());
        QCOMPARE(QApplication::focusWidget(), about.cmdOK());
        QCOMPARE(about.frame1()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(about.label1()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(about.label3()->focusPolicy(), Qt::NoFocus);
    }

    void keysAndOkCloseIt_data() {
        // Positive values are key codes, 0 stands for a mouse click on OK and -1 for closing the
        // window. Esc is expected to click OK too, while the close box leaves it unclicked.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pressesOk");
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << true;
        QTest::newRow("click on OK") << 0 << true;
        QTest::newRow("close box") << -1 << false;
    }
    void keysAndOkCloseIt() {
        QFETCH(int, key);
        QFETCH(bool, pressesOk);
        bool okPressed = false;
        bool wasOpen = false;
        whenAboutIsOpen([&](FrmAbout* about) {
            wasOpen = about->isVisible();
            QObject::connect(about->cmdOK(), &QPushButton::clicked, [&] { okPressed = true; });
            // The key goes to the frame, not to the button, so it must travel up to the dialog and
            // be turned into a click there.
            if (key > 0)
                QTest::keyClick(about->frame1(), Qt::Key(key));
            else if (key == 0)
                QTest::mouseClick(about->cmdOK(), Qt::LeftButton);
            else
                about->close();
        });
        // Blocks until the dialog closes, which keeps the locals captured by reference alive while
        // the callback uses them.
        mnuAbout_Click(mainWindow_);
        // Without this, the close box row would pass even if the callback had not run, as
        // okPressed starts out false.
        QVERIFY(wasOpen);
        QCOMPARE(okPressed, pressesOk);
        QVERIFY(!QApplication::activeModalWidget());
        // The dialog must be gone from the main window's children, or each opening would leave one
        // behind.
        QVERIFY(!mainWindow_->findChild<FrmAbout*>());
    }

    void everyOpeningIsFreshWithTheCurrentCaption() {
        QStringList titles, labels;
        const auto readAndClose = [&](FrmAbout* about) {
            titles << about->windowTitle();
            labels << about->label1()->text();
            about->cmdOK()->click();
        };
        whenAboutIsOpen(readAndClose);
        mnuAbout_Click(mainWindow_);
        mainWindow_->setWindowTitle(QStringLiteral("Quellmoor v3,7"));
        // The helper acts on one opening, so it is queued again before the second click.
        whenAboutIsOpen(readAndClose);
        mnuAbout_Click(mainWindow_);
        QCOMPARE(titles, QStringList({"Quellmoor v3.7", "Quellmoor v3,7"}));
        QCOMPARE(labels, titles);
    }

    void firstPositionIsFixedUnlessOffTheScreen_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<double>("twipsPerPixel");
        QTest::addColumn<QPoint>("expected");
        // The window: a client area of 284 x 192 pixels at 96 dpi, framed by 4, 24, 4, 4.
        QTest::newRow("fits at 96 dpi")
            << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800) << 15.0 << QPoint(515, 386);
        // The fixed offset of 515, 386 counts from the screen's own corner: 1280 + 515 = 1795.
        QTest::newRow("second screen to the right")
            << QRect(1280, 0, 1920, 1080) << QRect(1280, 0, 1920, 1080) << 15.0
            << QPoint(1795, 386);
        QTest::newRow("too narrow: moved left")
            << QRect(0, 0, 640, 800) << QRect(0, 0, 640, 800) << 15.0 << QPoint(640 - 4 - 284, 386);
        // The available area decides, not the screen: the bottom edge at 386 + 192 + 4 = 582 would
        // fit in 600 but not in 570, so the client top becomes 374.
        QTest::newRow("too low: moved up, above a bottom panel")
            << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 570) << 15.0
            << QPoint(515, 570 - 4 - 192);
        // Offset and client both double: 772 + 384 + 4 = 1160 exceeds 1080, so the top moves to
        // 692 while x stays at 1030.
        QTest::newRow("192 dpi on a full-HD screen")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << 7.5
            << QPoint(1030, 1080 - 4 - 384);
        // Fitting the right and bottom edges would give -88 and -96, so the left and top limits
        // win, leaving room for the frame's 4 and 24 pixels.
        QTest::newRow("screen smaller than the window: title bar stays on it")
            << QRect(0, 0, 200, 100) << QRect(0, 20, 200, 80) << 15.0 << QPoint(4, 20 + 24);
    }
    void firstPositionIsFixedUnlessOffTheScreen() {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(double, twipsPerPixel);
        QFETCH(QPoint, expected);
        const QSize client = AboutWindowLayout::clientSizeInPixels(twipsPerPixel);
        QCOMPARE(AboutWindowLayout::firstClientPosition(screen, available, client,
                                                        QMargins(4, 24, 4, 4), twipsPerPixel),
                 expected);
    }

    // Placed by the rule above, with the frame the main window has.
    void opensAtItsFirstPosition() {
        FrmAbout about(mainWindow_);
        const QRect inner = mainWindow_->geometry();
        const QRect outer = mainWindow_->frameGeometry();
        // geometry() leaves out the window frame and frameGeometry() includes it. QRect's right()
        // and bottom() are both one short of the true edge, which cancels in the differences.
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        const QPoint expected = AboutWindowLayout::firstClientPosition(
            about.screen()->geometry(), about.screen()->availableGeometry(), about.size(), frame,
            about.twipsPerPixel());
        // The dialog is not shown here, so its position must already be set by the constructor.
        QCOMPARE(about.geometry(), QRect(expected, about.size()));
    }

private:
    QMainWindow* mainWindow_ = nullptr;
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below.
QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
