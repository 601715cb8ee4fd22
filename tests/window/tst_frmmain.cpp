/*
 * Checks a main window from the outside: its layout, fonts, texts, menus, timers, window states,
 * keyboard handling and what it tells a screen reader. The window is built afresh before a test or
 * data row and destroyed after it, so no test can lean on what an earlier one did to it. Most
 * tables use the object name as the row tag, and the test looks the widget, action or timer up by
 * that tag. Positions are written for 96 dpi and scaled to the screen in use before they are
 * compared. The list of accessibility events lives outside the window, so the test that reads it
 * has to clear it first.
 */
#include "window/ActionCheckMark.h"
#include "window/FrmMain.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace quellmoor::ui;
using namespace quellmoor::window;

using Field = DisplayFields::Field;

namespace {

// The screen these expectations were written for: 15 twips a pixel at 96 dpi, 7.5 at 192.
double expectedTwipsPerPixel() {
    // The environment variable lets the same tests run on a screen of another resolution; without
    // it 15 is expected. Text that is not a number turns into 0, which no screen matches, so a
    // mistyped value fails in convertsWithTheScreensRatio.
    return qEnvironmentVariable("QUELLMOOR_EXPECTED_TWIPS_PER_PIXEL", QStringLiteral("15"))
        .toDouble();
}

// Geometry at 96 dpi; at 192 dpi every number doubles exactly.
QRect scaledFrom96Dpi(const QRect& at96, double twipsPerPixel) {
    // 7.5 has an exact binary form and 1440 / 192 gives exactly that, so comparing with == holds.
    // Any other ratio falls back to factor 1: at 120 dpi (12 twips a pixel) the 96 dpi numbers
    // would be expected unchanged.
    const int factor = twipsPerPixel == 7.5 ? 2 : 1;
    // Corner and size are multiplied separately because QRect's right and bottom edges are
    // inclusive, so scaling the edges would come out a pixel off. QRect(8, 48, 145, 33) becomes
    // QRect(16, 96, 290, 66).
    return QRect(at96.topLeft() * factor, at96.size() * factor);
}

// Keeps the order of the actions, so comparing the result with a list of names checks membership,
// number and order at once. Separators count too, since they carry object names like other
// actions.
QStringList namesOf(const QList<QAction*>& actions) {
    QStringList names;
    for (const QAction* action : actions)
        names.append(action->objectName());
    return names;
}

// Qt links the widgets of a window in a ring, so following it from any widget ends at that widget
// again. The start is put at both ends of the result: a ring with one other tab stop gives start,
// other, start.
QList<QWidget*> focusCycleFrom(QWidget* start) {
    QList<QWidget*> cycle{start};
    for (QWidget* next = start->nextInFocusChain(); next != start;
         next = next->nextInFocusChain()) {
        // Qt::StrongFocus contains the TabFocus bit and passes; Qt::ClickFocus and Qt::NoFocus do
        // not. Visibility is left out of the test because the caller walks the chain before the
        // window is shown.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled())
            cycle.append(next);
    }
    cycle.append(start);
    return cycle;
}

// Every state change the window tells the accessibility layer: the object and the child.
QList<QPair<QObject*, int>> stateChangesSeen;
// QAccessible takes a plain function pointer as its handler, so this cannot be a capturing lambda
// and has to store its findings in a variable outside any test.
void recordStateChange(QAccessibleEvent* event) {
    // The type is tested first because the cast is valid for a StateChanged event alone.
    // changedStates().checked says that the mark changed, not what it changed to.
    if (event->type() == QAccessible::StateChanged &&
        static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked)
        stateChangesSeen.append({event->object(), event->child()});
}

// Has to be too wide for one line of lblLastUpdated and still fit in two;
// longTimestampWrapsOntoTwoLines checks both, so a changed text must keep to that.
const QString LongTimestamp = QStringLiteral("Wednesday September 30 12:34:56 PM");

} // namespace

// Qt Test runs the private slots as tests in the order they are declared here, wherever their
// bodies stand. A slot ending in _data fills the table for the slot of the same name without the
// ending. A new test has to be declared in this section or it will not run.
class TestFrmMain : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row of a table, not once per table, as cleanup runs after each.
    void init();
    void cleanup();

    void convertsWithTheScreensRatio();
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void line1IsAOnePixelGreyLine();
    void clientAreaHasItsSizeBelowTheMenuBar();
    void windowCanBeMinimisedButNotResized();
    void startsWithoutCaptionAndWithTheClockIcon();
    void fontsAreSansAtEightAndAQuarterPoints_data();
    void fontsAreSansAtEightAndAQuarterPoints();
    void labelsAreCentredWrappedAndPlain_data();
    void labelsAreCentredWrappedAndPlain();
    void tabMovesOnlyBetweenSyncAndQuit();
    void syncHasTheFocusAndNoButtonIsDefault();
    void startsWithEmptyLabels();
    void displayFieldsReachTheirOwnLabel_data();
    void displayFieldsReachTheirOwnLabel();
    void syncCaptionIsTheButtonsText();
    void textsBeyondAsciiAreShownAndReadBackWhole();
    void menuTree_data();
    void menuTree();
    void menuBarHoldsThreeMenusButNotTheTrayMenu();
    void clickLeavesTheCheckMarkToTheProgram_data();
    void clickLeavesTheCheckMarkToTheProgram();
    void actionCheckMarkIsTheItemsMark();
    void actionCheckMarkOutlivesTheWindowSafely();
    void timers_data();
    void timers();
    void closingAnnouncesItselfOnce();
    void minimisingIsAnnouncedOnEntryOnly();
    void firstShowCentresLaterShowsDoNot();
    void longTimestampWrapsOntoTwoLines();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void heldKeyClicksOnce_data();
    void heldKeyClicksOnce();
    void repeatsNotMarkedAsSuchClickNot_data();
    void repeatsNotMarkedAsSuchClickNot();
    void everyChangeOfAMarkIsAnnouncedOnce_data();
    void everyChangeOfAMarkIsAnnouncedOnce();
    void readingOrderFollowsTheScreen();
    void labelsReadTheirTextEvenWhenEmpty();

private:
    // Sole owner of the window. A test may reset it early to see what happens without a window;
    // the reset in cleanup then finds null and does nothing.
    std::unique_ptr<FrmMain> window;
};

void TestFrmMain::init() {
    window = std::make_unique<FrmMain>();
}

void TestFrmMain::cleanup() {
    window.reset();
}

void TestFrmMain::convertsWithTheScreensRatio() {
    // There are 1440 twips to an inch, so 96 dpi gives 15 and 192 dpi gives 7.5. The first
    // comparison ties the window to its screen, the second ties the screen to the one the
    // expectations were written for.
    QCOMPARE(window->twipsPerPixel(), 1440.0 / window->screen()->logicalDotsPerInchX());
    QCOMPARE(window->twipsPerPixel(), expectedTwipsPerPixel());
}

// The rectangles are relative to the container, not to the window: lblTime at (8, 16) inside
// fraTime at (8, 48) appears at (16, 64) of the client area.
void TestFrmMain::controlsSitWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("at96Dpi");
    QTest::addColumn<QString>("caption");
    // Container "" is the client area.
    QTest::newRow("fraTime") << "frame"
                             << "" << QRect(8, 48, 145, 33) << "System Time";
    QTest::newRow("lblTime") << "label"
                             << "fraTime" << QRect(8, 16, 129, 17) << "";
    QTest::newRow("cmdQuit") << "button"
                             << "" << QRect(184, 112, 121, 17) << "Quit";
    QTest::newRow("cmdSync") << "button"
                             << "" << QRect(184, 88, 121, 17) << "Sync";
    QTest::newRow("fraStatus") << "frame"
                               << "" << QRect(168, 40, 153, 33) << "Status";
    QTest::newRow("lblStatus") << "label"
                               << "fraStatus" << QRect(8, 16, 137, 17) << "";
    QTest::newRow("fraDifference") << "frame"
                                   << "" << QRect(168, 0, 153, 33) << "Time Difference";
    QTest::newRow("lblDifference") << "label"
                                   << "fraDifference" << QRect(8, 16, 137, 17) << "";
    QTest::newRow("frmLastUpdated") << "frame"
                                    << "" << QRect(8, 88, 145, 49) << "Last Updated";
    QTest::newRow("lblLastUpdated") << "label"
                                    << "frmLastUpdated" << QRect(8, 16, 129, 33) << "";
    QTest::newRow("fraTimeZone") << "frame"
                                 << "" << QRect(8, 0, 145, 41) << "System Time Zone";
    QTest::newRow("lblTimeZone") << "label"
                                 << "fraTimeZone" << QRect(8, 16, 129, 25) << "";
}

void TestFrmMain::controlsSitWhereTheLayoutPutsThem() {
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, at96Dpi);
    QFETCH(QString, caption);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // findChild searches all levels, so finding the control says nothing about where it hangs. The
    // comparison with parentWidget() below is what pins its direct parent.
    auto* control = window->findChild<QWidget*>(name);
    QVERIFY(control);
    QWidget* expectedParent = container.isEmpty()
                                  ? window->centralWidget()
                                  : window->centralWidget()->findChild<QWidget*>(container);
    QVERIFY(expectedParent);
    QCOMPARE(control->parentWidget(), expectedParent);
    // geometry() is relative to the parent, like the table, so the parent has to be settled before
    // these numbers mean anything.
    QCOMPARE(control->geometry(), scaledFrom96Dpi(at96Dpi, window->twipsPerPixel()));

    // The kind decides which class the control must have. Frames and buttons also have their
    // caption compared; a label's text is left to startsWithEmptyLabels.
    if (kind == "frame") {
        auto* frame = qobject_cast<QGroupBox*>(control);
        QVERIFY(frame);
        QCOMPARE(frame->title(), caption);
    } else if (kind == "label") {
        QVERIFY(qobject_cast<QLabel*>(control));
    } else {
        auto* button = qobject_cast<QPushButton*>(control);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
    }
}

void TestFrmMain::line1IsAOnePixelGreyLine() {
    auto* line = window->centralWidget()->findChild<QWidget*>(QStringLiteral("Line1"));
    QVERIFY(line);
    QCOMPARE(line->parentWidget(), window->centralWidget());
    // One pixel wide at any resolution.
    const QRect at96Dpi(160, 16, 1, 96);
    const QRect scaled = scaledFrom96Dpi(at96Dpi, window->twipsPerPixel());
    // Position and height follow the resolution but the width does not: at 192 dpi the line is
    // expected at (320, 32), 1 wide and 192 high, where plain scaling would make it 2 wide.
    QCOMPARE(line->geometry(), QRect(scaled.topLeft(), QSize(1, scaled.height())));
    QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    // grab() paints the widget into a picture without the window being shown. The top and bottom
    // pixels are both looked at, so a line that is drawn too short fails as well.
    const QImage picture = line->grab().toImage();
    QCOMPARE(picture.pixelColor(0, 0), QColor(128, 128, 128));
    QCOMPARE(picture.pixelColor(0, picture.height() - 1), QColor(128, 128, 128));
}

void TestFrmMain::clientAreaHasItsSizeBelowTheMenuBar() {
    // The sizes are read after showing, when the menu bar has been laid out and has its real
    // height.
    window->show();
    const QSize expected = window->twipsPerPixel() == 7.5 ? QSize(652, 288) : QSize(326, 144);
    QCOMPARE(window->centralWidget()->size(), expected);
    // QRect::bottom() is the last row inside the rectangle, so the first row below the bar is one
    // further: a bar 22 high from 0 ends at 21 and the client area starts at 22.
    QCOMPARE(window->centralWidget()->y(), window->menuBar()->geometry().bottom() + 1);
    // The height must be the client area plus the menu bar with nothing over, so adding a status
    // bar or a margin would break this.
    QCOMPARE(window->size(),
             QSize(expected.width(), expected.height() + window->menuBar()->height()));
}

void TestFrmMain::windowCanBeMinimisedButNotResized() {
    window->show();
    // Equal minimum and maximum sizes are what keep the user from dragging the edges; the missing
    // maximise button closes the other way to a new size.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->size(), window->minimumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window->isWindow());
}

void TestFrmMain::startsWithoutCaptionAndWithTheClockIcon() {
    QCOMPARE(window->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(window->windowTitle(), QString());
    QVERIFY(!window->windowIcon().isNull());
    // The icon has to offer 32 by 32 itself; an icon that holds other sizes alone would not be
    // null but would fail here.
    QVERIFY(window->windowIcon().availableSizes().contains(QSize(32, 32)));
}

void TestFrmMain::fontsAreSansAtEightAndAQuarterPoints_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"frmMain", "fraTime", "lblTime", "cmdQuit", "cmdSync", "fraStatus",
                             "lblStatus", "fraDifference", "lblDifference", "frmLastUpdated",
                             "lblLastUpdated", "fraTimeZone", "lblTimeZone"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestFrmMain::fontsAreSansAtEightAndAQuarterPoints() {
    QFETCH(QString, name);
    // findChild looks at descendants and leaves out the object it is called on, so the window's
    // own name needs this special case.
    QWidget* widget = name == "frmMain" ? window.get() : window->findChild<QWidget*>(name);
    QVERIFY(widget);
    // pointSizeF() is needed because pointSize() gives a whole number and would lose the quarter
    // point.
    QCOMPARE(widget->font().pointSizeF(), 8.25);
    QCOMPARE(widget->font().weight(), QFont::Normal);
    QVERIFY(!widget->font().italic());
    // font() is what was asked for; QFontInfo tells which font the system picked for it. Where
    // Liberation Sans is installed it must be the one chosen, elsewhere a sans-serif hint is
    // enough.
    const QFontInfo resolved(widget->font());
    QVERIFY2(!resolved.fixedPitch(), qPrintable(resolved.family()));
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QCOMPARE(resolved.family(), QStringLiteral("Liberation Sans"));
    else
        QCOMPARE(resolved.styleHint(), QFont::SansSerif);
}

void TestFrmMain::labelsAreCentredWrappedAndPlain_data() {
    QTest::addColumn<Field>("field");
    QTest::newRow("lblTimeZone") << Field::TimeZone;
    QTest::newRow("lblTime") << Field::Time;
    QTest::newRow("lblStatus") << Field::Status;
    QTest::newRow("lblDifference") << Field::Difference;
    QTest::newRow("lblLastUpdated") << Field::LastUpdated;
}

void TestFrmMain::labelsAreCentredWrappedAndPlain() {
    QFETCH(Field, field);
    QLabel* label = window->label(field);
    QVERIFY(label);
    // The tag is the label's object name, so this checks that label() maps the field to the right
    // label before its properties are examined.
    QCOMPARE(label->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    QVERIFY(label->wordWrap());
    // Plain text keeps Qt from guessing that a text with tags in it is rich text and showing it
    // formatted.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QCOMPARE(label->parentWidget()->focusPolicy(), Qt::NoFocus);
}

void TestFrmMain::tabMovesOnlyBetweenSyncAndQuit() {
    // Starting at Sync, the ring must hold Quit and nothing else that Tab stops at. A further
    // widget with a tab focus policy would appear in the list, even if the window were never
    // shown.
    const QList<QWidget*> cycle = focusCycleFrom(window->cmdSync());
    const QList<QWidget*> expected{window->cmdSync(), window->cmdQuit(), window->cmdSync()};
    QCOMPARE(cycle, expected);
}

void TestFrmMain::syncHasTheFocusAndNoButtonIsDefault() {
    // focusWidget() names the child that gets the keyboard once the window is active, so it can be
    // asked before the window is shown.
    QCOMPARE(window->focusWidget(), window->cmdSync());
    for (QPushButton* button : {window->cmdSync(), window->cmdQuit()}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void TestFrmMain::startsWithEmptyLabels() {
    for (Field field :
         {Field::TimeZone, Field::Time, Field::Status, Field::Difference, Field::LastUpdated}) {
        // Reads the field both through text() and from the label itself, so a value kept apart
        // from the label would be noticed.
        QCOMPARE(QString::fromStdString(window->text(field)), QString());
        QCOMPARE(window->label(field)->text(), QString());
    }
    QCOMPARE(QString::fromStdString(window->syncCaption()), QStringLiteral("Sync"));
    QCOMPARE(window->cmdQuit()->text(), QStringLiteral("Quit"));
}

void TestFrmMain::displayFieldsReachTheirOwnLabel_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("labelName");
    QTest::newRow("time zone") << Field::TimeZone << "lblTimeZone";
    QTest::newRow("time") << Field::Time << "lblTime";
    QTest::newRow("status") << Field::Status << "lblStatus";
    QTest::newRow("difference") << Field::Difference << "lblDifference";
    QTest::newRow("last updated") << Field::LastUpdated << "lblLastUpdated";
}

void TestFrmMain::displayFieldsReachTheirOwnLabel() {
    QFETCH(Field, field);
    QFETCH(QString, labelName);
    // Markup and an ampersand are in the text because both could be altered on the way; text() and
    // the label must give it back character for character.
    const QString text = QStringLiteral("<b>12 seconds</b> & more");
    // The call goes through the DisplayFields reference, so it is that interface and not just the
    // window's own members that is tested.
    DisplayFields& fields = *window;
    fields.setText(field, text.toStdString());

    QCOMPARE(QString::fromStdString(fields.text(field)), text);
    const QList<QLabel*> labels = window->centralWidget()->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 5);
    // The labels are searched for rather than asked for by field: the named one must hold the text
    // and the other four must still be empty, which catches a text that lands in two places.
    for (const QLabel* label : labels)
        QCOMPARE(label->text(), label->objectName() == labelName ? text : QString());
}

// The fields take UTF-8 and the labels show the characters it spells: Latin-1 letters, a dash,
// a CJK character and one beyond 16 bits, and read back as the same bytes.
void TestFrmMain::textsBeyondAsciiAreShownAndReadBackWhole() {
    // A \x escape swallows all hex digits that follow it, so the character after one must not be
    // 0-9 or a-f. Here an i or a space follows, which ends the escape.
    const std::string utf8 =
        "Mitteleurop\xC3\xA4ische Zeit \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90";
    // The last character is U+1F550, which needs two 16-bit units in a QString: 0x1F550 - 0x10000
    // = 0xF550, whose upper ten bits give 0xD83D and lower ten 0xDD50.
    const QString shown = QStringLiteral("Mitteleurop\u00E4ische Zeit \u2013 \u6642 ") +
                          QChar(0xD83D) + QChar(0xDD50);
    DisplayFields& fields = *window;
    fields.setText(Field::TimeZone, utf8);
    fields.setSyncCaption("Abbrechen \xC3\x97");
    QCOMPARE(window->label(Field::TimeZone)->text(), shown);
    // Compares the bytes themselves, so a conversion that lost a character and put a replacement
    // in its place would fail.
    QVERIFY(fields.text(Field::TimeZone) == utf8);
    QCOMPARE(window->cmdSync()->text(), QStringLiteral("Abbrechen \u00D7"));
    QVERIFY(fields.syncCaption() == "Abbrechen \xC3\x97");
}

void TestFrmMain::syncCaptionIsTheButtonsText() {
    DisplayFields& fields = *window;
    fields.setSyncCaption("Cancel");
    QCOMPARE(window->cmdSync()->text(), QStringLiteral("Cancel"));
    QCOMPARE(QString::fromStdString(fields.syncCaption()), QStringLiteral("Cancel"));
    // Quit is looked at too, to show that the caption reaches one button and not both.
    QCOMPARE(window->cmdQuit()->text(), QStringLiteral("Quit"));
}

// Positions count separators, which is why mnuExit is at 3 behind mnuBreak3 at 2. A submenu is
// listed by the action that opens it. Alt+H appears twice without a clash, as mnuHistory is inside
// the File menu and mnuHelp is on the bar.
void TestFrmMain::menuTree_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessKey");
    // parent "" is the menu bar, "-" the hidden tray menu that no bar holds.
    QTest::newRow("mnuFile") << "" << 0 << "menu"
                             << "&File"
                             << "Alt+F";
    QTest::newRow("mnuOpenLog") << "mnuFile" << 0 << "item"
                                << "&Open Log"
                                << "Alt+O";
    QTest::newRow("mnuHistory") << "mnuFile" << 1 << "item"
                                << "&History..."
                                << "Alt+H";
    QTest::newRow("mnuBreak3") << "mnuFile" << 2 << "separator"
                               << ""
                               << "";
    QTest::newRow("mnuExit") << "mnuFile" << 3 << "item"
                             << "E&xit"
                             << "Alt+X";
    QTest::newRow("mnuTools") << "" << 1 << "menu"
                              << "&Tools"
                              << "Alt+T";
    QTest::newRow("mnuUpdate") << "mnuTools" << 0 << "menu"
                               << "Auto-Update"
                               << "";
    QTest::newRow("mnu1Hour") << "mnuUpdate" << 0 << "checkable"
                              << "1 Hour"
                              << "";
    QTest::newRow("mnu2Hour") << "mnuUpdate" << 1 << "checkable"
                              << "2 Hours"
                              << "";
    QTest::newRow("mnuLog") << "mnuTools" << 1 << "checkable"
                            << "Logging"
                            << "";
    QTest::newRow("mnuHelp") << "" << 2 << "menu"
                             << "&Help"
                             << "Alt+H";
    QTest::newRow("mnuAbout") << "mnuHelp" << 0 << "item"
                              << "&About"
                              << "Alt+A";
    QTest::newRow("mnuPopup") << "-" << 0 << "menu"
                              << "Popup"
                              << "";
    QTest::newRow("mnuOpen") << "mnuPopup" << 0 << "item"
                             << "Open"
                             << "";
    QTest::newRow("mnuBreak2") << "mnuPopup" << 1 << "separator"
                               << ""
                               << "";
    QTest::newRow("mnuSync") << "mnuPopup" << 2 << "item"
                             << "Sync"
                             << "";
    QTest::newRow("mnuAutoUpdate") << "mnuPopup" << 3 << "menu"
                                   << "Auto-Update"
                                   << "";
    QTest::newRow("mnuHour") << "mnuAutoUpdate" << 0 << "checkable"
                             << "1 Hour"
                             << "";
    QTest::newRow("mnuHour2") << "mnuAutoUpdate" << 1 << "checkable"
                              << "2 Hours"
                              << "";
    QTest::newRow("mnuBreak") << "mnuPopup" << 4 << "separator"
                              << ""
                              << "";
    QTest::newRow("mnuClose") << "mnuPopup" << 5 << "item"
                              << "Close"
                              << "";
}

void TestFrmMain::menuTree() {
    QFETCH(QString, parent);
    QFETCH(int, position);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, accessKey);
    const QLatin1StringView name(QTest::currentDataTag());

    QAction* action = window->action(name);
    QVERIFY(action);
    if (parent != "-") {
        // The view points into the temporary made by toLatin1(), which lives until the end of this
        // statement. Storing the view in a variable of its own would leave it dangling.
        const QList<QAction*> siblings =
            parent.isEmpty() ? window->menuBar()->actions()
                             : window->menu(QLatin1StringView(parent.toLatin1()))->actions();
        // QList::at() must not be given an index past the end, so a menu that is too short is
        // reported here first.
        QVERIFY(position < siblings.size());
        QCOMPARE(siblings.at(position), action);
    }
    QCOMPARE(action->isSeparator(), kind == "separator");
    QCOMPARE(action->isCheckable(), kind == "checkable");
    QVERIFY(!action->isChecked());
    QVERIFY(action->isEnabled());
    // The access keys come from the ampersand in the caption. A real shortcut would work with the
    // menu closed, and none is expected.
    QVERIFY(action->shortcut().isEmpty());
    if (kind == "menu") {
        QMenu* menu = window->menu(name);
        QVERIFY(menu);
        // action() and menu() must agree: for a menu's name, the first gives the very action that
        // opens the second.
        QCOMPARE(menu->menuAction(), action);
        QCOMPARE(menu->title(), caption);
    }
    if (kind != "separator") {
        QCOMPARE(action->text(), caption);
        // mnemonic() turns the letter after the ampersand into a key: "E&xit" gives Alt+X, and a
        // caption without an ampersand gives an empty string.
        QCOMPARE(QKeySequence::mnemonic(action->text()).toString(), accessKey);
    }
}

void TestFrmMain::menuBarHoldsThreeMenusButNotTheTrayMenu() {
    QCOMPARE(namesOf(window->menuBar()->actions()),
             QStringList({"mnuFile", "mnuTools", "mnuHelp"}));
    QMenu* tray = window->mnuPopup();
    QVERIFY(tray);
    QCOMPARE(tray->objectName(), QStringLiteral("mnuPopup"));
    // The tray menu can be reached from the window but must not show up in the bar, so its opening
    // action is looked for there.
    QVERIFY(!window->menuBar()->actions().contains(tray->menuAction()));
    QCOMPARE(namesOf(tray->actions()), QStringList({"mnuOpen", "mnuBreak2", "mnuSync",
                                                    "mnuAutoUpdate", "mnuBreak", "mnuClose"}));
}

void TestFrmMain::clickLeavesTheCheckMarkToTheProgram_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("markBefore");
    // Each item is tried from both states, because an item that was simply forced to one state
    // after a click would pass in one of them.
    for (const char* name : {"mnu1Hour", "mnu2Hour", "mnuLog", "mnuHour", "mnuHour2"}) {
        QTest::addRow("%s unmarked", name) << QString::fromLatin1(name) << false;
        QTest::addRow("%s marked", name) << QString::fromLatin1(name) << true;
    }
}

void TestFrmMain::clickLeavesTheCheckMarkToTheProgram() {
    QFETCH(QString, name);
    QFETCH(bool, markBefore);
    QAction* item = window->action(QLatin1StringView(name.toLatin1()));
    QVERIFY(item);
    item->setChecked(markBefore);

    QList<bool> marksSeenByHandler;
    // A checkable QAction normally flips its mark before it emits triggered. The handler records
    // the mark at that moment, so putting it back after the handlers have run would be too late.
    connect(item, &QAction::triggered, this, [&] { marksSeenByHandler.append(item->isChecked()); });
    item->trigger();

    // Comparing the whole list also shows that the handler ran exactly once.
    QCOMPARE(marksSeenByHandler, QList<bool>{markBefore});
    QCOMPARE(item->isChecked(), markBefore);
}

void TestFrmMain::actionCheckMarkIsTheItemsMark() {
    QAction* logging = window->action(QLatin1StringView("mnuLog"));
    ActionCheckMark mark(logging);
    QVERIFY(!mark.isChecked());
    mark.setChecked(true);
    QVERIFY(logging->isChecked());
    QVERIFY(mark.isChecked());
    // Changes the item behind the mark's back; a mark that kept a copy of the state would still
    // say true.
    logging->setChecked(false);
    QVERIFY(!mark.isChecked());
}

void TestFrmMain::actionCheckMarkOutlivesTheWindowSafely() {
    ActionCheckMark mark(window->action(QLatin1StringView("mnu1Hour")));
    mark.setChecked(true);
    // Destroys the menu item while the mark still refers to it. From then on the mark must read as
    // unset and ignore being set, instead of touching the deleted action.
    window.reset();
    QVERIFY(!mark.isChecked());
    mark.setChecked(true);
    QVERIFY(!mark.isChecked());
}

// Intervals are in milliseconds: one second and one minute. tmrUpdate has its interval from the
// start but must wait to be started.
void TestFrmMain::timers_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("running");
    QTest::newRow("tmrTime") << 1000 << true;
    QTest::newRow("tmrUpdate") << 60000 << false;
}

void TestFrmMain::timers() {
    QFETCH(int, interval);
    QFETCH(bool, running);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QTimer* timer = name == "tmrTime" ? window->tmrTime() : window->tmrUpdate();
    QCOMPARE(timer->objectName(), name);
    // With the window as parent, the timer is destroyed along with it and cannot fire afterwards.
    QCOMPARE(timer->parent(), window.get());
    QCOMPARE(timer->interval(), interval);
    QCOMPARE(timer->isActive(), running);
    QVERIFY(!timer->isSingleShot());
}

void TestFrmMain::closingAnnouncesItselfOnce() {
    window->show();
    QSignalSpy closing(window.get(), &FrmMain::closeRequested);
    QVERIFY(window->close());
    QCOMPARE(closing.count(), 1);
    // The window is still read after closing, and the fixture still owns it, so it must not delete
    // itself when it is closed.
    QVERIFY(!window->isVisible());
}

void TestFrmMain::minimisingIsAnnouncedOnEntryOnly() {
    window->show();
    QSignalSpy minimised(window.get(), &FrmMain::windowMinimised);
    window->setWindowState(Qt::WindowMinimized);
    QCOMPARE(minimised.count(), 1);
    // Setting the state it already has must stay silent, and so must restoring below. The count
    // goes 1, 1, 1, 2.
    window->setWindowState(Qt::WindowMinimized);
    QCOMPARE(minimised.count(), 1);
    window->setWindowState(Qt::WindowNoState);
    QCOMPARE(minimised.count(), 1);
    window->setWindowState(Qt::WindowMinimized);
    QCOMPARE(minimised.count(), 2);
}

void TestFrmMain::firstShowCentresLaterShowsDoNot() {
    window->show();
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    const QPoint offset = window->geometry().center() - screenCentre;
    // One pixel of play is allowed because a rectangle of even width or height has no middle pixel
    // and center() has to round.
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));

    // Back from the tray, the window is where the user left it.
    window->hide();
    // Near the top left corner, far enough from the centre that centring again on the second show
    // would be seen.
    const QPoint elsewhere = window->screen()->availableGeometry().topLeft() + QPoint(40, 30);
    window->move(elsewhere);
    window->show();
    QCOMPARE(window->pos(), elsewhere);
}

void TestFrmMain::longTimestampWrapsOntoTwoLines() {
    const QLabel* label = window->label(Field::LastUpdated);
    const QFontMetrics metrics(label->font());
    // Makes sure that the text really needs wrapping; with a narrower font the rest of the test
    // would prove nothing.
    QVERIFY(metrics.horizontalAdvance(LongTimestamp) > label->width());
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, label->width(), 10 * label->height()),
                             Qt::TextWordWrap | label->alignment(), LongTimestamp);
    // Wrapping happens between words, so a single word wider than the label would stick out and
    // show up here.
    QVERIFY2(wrapped.width() <= label->width(), qPrintable(QString::number(wrapped.width())));
    // Rounded because the height of the text need not be an exact multiple of the line spacing.
    QCOMPARE(qRound(double(wrapped.height()) / metrics.lineSpacing()), 2);
    QVERIFY2(wrapped.height() <= label->height(), qPrintable(QString::number(wrapped.height())));
}

// Expands to main(). The moc output is included after it because a class with Q_OBJECT that is
// defined in a .cpp needs its generated code in the same file. The test bodies further down belong
// to slots declared above and run like the rest.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"

void TestFrmMain::returnPressesTheFocusedButton_data() {
    // Key and modifiers travel as int and are cast back in the test, which spares registering
    // further types for the table.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("presses");
    for (const char* button : {"cmdSync", "cmdQuit"}) {
        QTest::addRow("Return on %s", button) << button << int(Qt::Key_Return) << 0 << true;
        QTest::addRow("keypad Enter on %s", button)
            << button << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::addRow("Space on %s", button) << button << int(Qt::Key_Space) << 0 << true;
        // Return pressed with Ctrl held is another key combination and must not click anything.
        QTest::addRow("Ctrl+Return on %s", button)
            << button << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    }
}

void TestFrmMain::returnPressesTheFocusedButton() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, presses);
    window->show();
    // Keyboard focus takes effect in an active window, so the test waits for that before moving
    // the focus and sending keys.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QPushButton* target =
        focused == QLatin1StringView("cmdSync") ? window->cmdSync() : window->cmdQuit();
    // The button without the focus is watched as well: a key that reached it, say through a
    // default button, would count there.
    QPushButton* other = target == window->cmdSync() ? window->cmdQuit() : window->cmdSync();
    target->setFocus();
    QSignalSpy targetClicks(target, &QPushButton::clicked);
    QSignalSpy otherClicks(other, &QPushButton::clicked);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(targetClicks.count(), presses ? 1 : 0);
    QCOMPARE(otherClicks.count(), 0);
}

namespace {
// A key held down, as X delivers it with auto-repeat on: the first press, then pairs of
// auto-repeated release and press, then the real release.
void holdKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, int repeats) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    auto send = [&](QEvent::Type type, bool autoRepeat) {
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack. The timestamp is not set and stays 0 for all events of a hold.
        QKeyEvent event(type, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    };
    // With 30 repeats this makes 62 events: the press, 30 pairs of release and press, and the
    // release. Just the first and the last are not marked as repeats.
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}
} // namespace

void TestFrmMain::heldKeyClicksOnce_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* button : {"cmdSync", "cmdQuit"}) {
        QTest::addRow("Return on %s", button) << button << int(Qt::Key_Return) << 0;
        QTest::addRow("keypad Enter on %s", button)
            << button << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::addRow("Space on %s", button) << button << int(Qt::Key_Space) << 0;
    }
}

// Every hold is one click, however long the key stays down: each click of Sync starts or
// cancels a sync, and a server refuses a client that asks too often.
void TestFrmMain::heldKeyClicksOnce() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QPushButton* target =
        focused == QLatin1StringView("cmdSync") ? window->cmdSync() : window->cmdQuit();
    target->setFocus();
    QSignalSpy clicks(target, &QPushButton::clicked);
    holdKey(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers), 30);
    QCOMPARE(clicks.count(), 1);
    // A second hold must click again, so the real release has to end the first one. Its press has
    // the same timestamp, 0, as that release; equal timestamps of 0 therefore must not be taken
    // for a repeat.
    holdKey(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers), 30);
    QCOMPARE(clicks.count(), 2);
}

void TestFrmMain::repeatsNotMarkedAsSuchClickNot_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << 0;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// X sends a held key's repeats as a release and a press of the same moment; on a busy machine
// the toolkit may pass them on unmarked. Those are no clicks either; a press of its own is.
void TestFrmMain::repeatsNotMarkedAsSuchClickNot() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QPushButton* target = window->cmdSync();
    target->setFocus();
    QSignalSpy clicks(target, &QPushButton::clicked);
    auto send = [&](QEvent::Type type, quint64 moment) {
        // The auto-repeat argument is left at its default, false, so these events differ from
        // separate key strokes in their timestamps alone.
        QKeyEvent event(type, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("\r"));
        event.setTimestamp(moment);
        QApplication::sendEvent(target, &event);
    };
    quint64 moment = 1000;
    send(QEvent::KeyPress, moment);
    for (int i = 0; i < 30; ++i) {
        // Release and press of a pair share one moment, 33 ms after the pair before. The 30 pairs
        // run from 1033 to 1990.
        moment += 33;
        send(QEvent::KeyRelease, moment);
        send(QEvent::KeyPress, moment);
    }
    // The real release comes at 2010 with no press at the same moment, so it ends the hold; the
    // whole hold counts as one click.
    send(QEvent::KeyRelease, moment += 20);
    QCOMPARE(clicks.count(), 1);
    // This press comes at 2410, 400 ms after the release at 2010, and is let go at 2500. The gap
    // makes it a key stroke of its own and the second click.
    send(QEvent::KeyPress, moment += 400);
    send(QEvent::KeyRelease, moment += 90);
    QCOMPARE(clicks.count(), 2);
}

// The index is the item's place in its menu, and is also the child number expected in the event.
void TestFrmMain::everyChangeOfAMarkIsAnnouncedOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("index");
    QTest::newRow("Logging") << "mnuLog"
                             << "mnuTools" << 1;
    QTest::newRow("1 Hour") << "mnu1Hour"
                            << "mnuUpdate" << 0;
    QTest::newRow("2 Hours") << "mnu2Hour"
                             << "mnuUpdate" << 1;
    QTest::newRow("tray 1 Hour") << "mnuHour"
                                 << "mnuAutoUpdate" << 0;
    QTest::newRow("tray 2 Hours") << "mnuHour2"
                                  << "mnuAutoUpdate" << 1;
}

// Through the mark the logic holds, through the item itself, and a click that the program
// answers by setting the mark: one event each, from the menu, for the item's place in it. A
// click that leaves the mark as it was, and setting a mark to what it is, tell nothing.
void TestFrmMain::everyChangeOfAMarkIsAnnouncedOnce() {
    QFETCH(QString, name);
    QFETCH(QString, menu);
    QFETCH(int, index);
    QAction* item = window->action(QLatin1StringView(name.toLatin1()));
    QMenu* holder = window->menu(QLatin1StringView(menu.toLatin1()));
    // Checked first, so that a moved menu item is reported as such and not as a wrong
    // accessibility event.
    QCOMPARE(holder->actions().indexOf(item), index);
    ActionCheckMark mark(item);
    // The list outlives the window and would otherwise still hold the events of the previous row.
    stateChangesSeen.clear();
    // Qt tells nothing unless a screen reader may be listening: the accessibility test runs
    // this on X with an accessibility bus.
    if (QGuiApplication::platformName() == QLatin1StringView("offscreen"))
        QSKIP("no accessibility bridge without a display");
    // The bridge switches on once it has found the accessibility bus.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    QAccessible::installUpdateHandler(recordStateChange);
    // The event must name the menu as its object and the item by its index, not the QAction.
    const QList<QPair<QObject*, int>> once{{holder, index}};

    mark.setChecked(true);
    // Lets anything the window has queued arrive before the list is compared, so both a late and a
    // doubled event are caught.
    QCoreApplication::processEvents();
    QCOMPARE(stateChangesSeen, once);

    stateChangesSeen.clear();
    // The mark is already set, and nothing is connected to the item yet, so the click after it
    // leaves the mark alone as well. Neither may be announced.
    mark.setChecked(true);
    item->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(stateChangesSeen, {});

    // Stands in for the program answering a click by turning the mark round. The mark goes from
    // set to unset, and whatever the click itself does to the item must not add a second event.
    const auto programAnswers =
        connect(item, &QAction::triggered, item, [&] { mark.setChecked(!mark.isChecked()); });
    item->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(stateChangesSeen, once);
    QVERIFY(!item->isChecked());
    // The lambda refers to the local mark, so the connection is cut before the test goes on.
    disconnect(programAnswers);

    stateChangesSeen.clear();
    // Sets the item directly from unset to set, without the mark object, and expects the same
    // single event.
    item->setChecked(true);
    QCoreApplication::processEvents();
    QCOMPARE(stateChangesSeen, once);
    // Takes the handler out again, so later tests do not add to the list.
    QAccessible::installUpdateHandler(nullptr);
}

void TestFrmMain::readingOrderFollowsTheScreen() {
    // Qt owns the interface and keeps it in its own cache; it must not be deleted here.
    QAccessibleInterface* clientArea =
        QAccessible::queryAccessibleInterface(window->centralWidget());
    QVERIFY(clientArea);
    QStringList order;
    for (int i = 0; i < clientArea->childCount(); ++i)
        order << clientArea->child(i)->object()->objectName();
    // The left column from top to bottom, then the dividing line, then the right column from top
    // to bottom. A screen reader goes by the order of the children, so a control created in
    // another place changes what is read when.
    QCOMPARE(order, QStringList({"fraTimeZone", "fraTime", "frmLastUpdated", "Line1",
                                 "fraDifference", "fraStatus", "cmdSync", "cmdQuit"}));
}

void TestFrmMain::labelsReadTheirTextEvenWhenEmpty() {
    QAccessibleInterface* status =
        QAccessible::queryAccessibleInterface(window->label(Field::Status));
    QVERIFY(status);
    QCOMPARE(status->role(), QAccessible::StaticText);
    QCOMPARE(status->text(QAccessible::Name), QString());
    // The relation gives pairs of an interface and a relation kind, hence first().first for the
    // interface. The frame around the label must be its label, so that a reader can say what an
    // empty field is for.
    const auto labelledBy = status->relations(QAccessible::Label);
    QCOMPARE(labelledBy.size(), 1);
    QCOMPARE(labelledBy.first().first->object()->objectName(), QStringLiteral("fraStatus"));
    QCOMPARE(labelledBy.first().first->text(QAccessible::Name), QStringLiteral("Status"));
    window->setText(Field::Status, "Query Complete");
    // Asks the interface fetched before the text was set, so the name has to be read from the
    // label at that moment and not remembered.
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Query Complete"));
}
