/*
 * Tests the message boxes in two ways. The table-driven test asks makeBox for a box and inspects
 * its properties without showing it. The other tests call show and ask, which hold the test until
 * the box is dismissed, so a zero-interval timer started beforehand finds the box from within its
 * event loop, notes what it shows and clicks a button. The notes land in locals captured by
 * reference and are compared once the call has returned.
 */
#include "window/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace quellmoor::ui;
using namespace quellmoor::window;

using Icon = MessageBox::Icon;
// Lets the table column and QFETCH carry the enum in a QVariant; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(MessageBox::Icon)

class TestWidgetMessageBox : public QObject {
    Q_OBJECT
private slots:
    void boxes_data();
    void boxes();
    void showReturnsOnceDismissed();
    void textsBeyondAsciiReachTheBoxWhole();
};

// An empty title is expected to become the name given to the constructor, "Quellmoor", while
// "Error" is kept as it is.
void TestWidgetMessageBox::boxes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<bool>("systemModal");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QMessageBox::Icon>("expectedIcon");
    QTest::newRow("untitled start-up error")
        << "Permission denied"
        << "" << Icon::None << false << "Quellmoor" << QMessageBox::NoIcon;
    QTest::newRow("already running")
        << "Quellmoor v3.7 is already running."
        << "" << Icon::None << true << "Quellmoor" << QMessageBox::NoIcon;
    QTest::newRow("missing log file")
        << "This file does not exist"
        << "Error" << Icon::Critical << false << "Error" << QMessageBox::Critical;
    QTest::newRow("clock not set")
        << "The clock was not set: Operation not permitted"
        << "" << Icon::Warning << false << "Quellmoor" << QMessageBox::Warning;
    // Qt's automatic format detection would take this text for rich text, so the row depends on
    // the PlainText check in boxes().
    QTest::newRow("markup stays text")
        << "<b>bad</b> <img src=\"/etc/passwd\">"
        << "" << Icon::None << false << "Quellmoor" << QMessageBox::NoIcon;
}

void TestWidgetMessageBox::boxes() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(Icon, icon);
    QFETCH(bool, systemModal);
    QFETCH(QString, expectedTitle);
    QFETCH(QMessageBox::Icon, expectedIcon);

    const WidgetMessageBox messages(QStringLiteral("Quellmoor"));
    const auto box = messages.makeBox(text, title, icon, systemModal);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), expectedTitle);
    QCOMPARE(box->icon(), expectedIcon);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->buttons().size(), 1);
    // Application-modal in each row: systemModal decides only whether the box stays on top.
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), systemModal);
}

namespace {
// The box is made inside the call under test, so it has to be looked up among the top-level
// widgets. Null means none is visible at the moment.
QMessageBox* visibleBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}
} // namespace

void TestWidgetMessageBox::showReturnsOnceDismissed() {
    QString seenTitle, seenText;
    bool wasModal = false;
    // Looks for the box from inside its own event loop and presses OK.
    QTimer presser;
    // Goes off on each pass of the event loop; passes before the box is visible return and leave
    // the timer running for another look.
    connect(&presser, &QTimer::timeout, this, [&] {
        QMessageBox* box = visibleBox();
        if (!box)
            return;
        presser.stop();
        // Read before the click, since the box is no longer the active modal widget once
        // dismissed.
        wasModal = QApplication::activeModalWidget() == box;
        seenTitle = box->windowTitle();
        seenText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    presser.start(0);
    WidgetMessageBox messages(QStringLiteral("Quellmoor"));
    messages.show("Connection refused");
    // A stopped timer shows that the handler did find a box, so show did not return without one.
    QVERIFY(!presser.isActive());
    QVERIFY(wasModal);
    QCOMPARE(seenTitle, QStringLiteral("Quellmoor"));
    QCOMPARE(seenText, QStringLiteral("Connection refused"));
    QCOMPARE(visibleBox(), nullptr);
}

// What the seam is given in UTF-8 is what the box shows: the text and the title of a note, and
// the text and both buttons of a question.
void TestWidgetMessageBox::textsBeyondAsciiReachTheBoxWhole() {
    // The surrogate pair D83D DD50 is U+1F550, two UTF-16 units here against the four bytes F0 9F
    // 95 90 below.
    const QString dash =
        QStringLiteral("Zugriff verweigert \u2013 \u6642 ") + QChar(0xD83D) + QChar(0xDD50);
    const std::string dashUtf8 = "Zugriff verweigert \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90";
    QStringList seen;
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        QMessageBox* box = visibleBox();
        if (!box)
            return;
        presser.stop();
        seen << box->windowTitle() << box->text();
        // Stays null for the note, which has no "Ja" button; its first button is clicked instead,
        // or show would never return.
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen << button->text();
            if (button->text().startsWith(QLatin1StringView("Ja")))
                chosen = button;
        }
        (chosen ? chosen : box->buttons().first())->click();
    });
    WidgetMessageBox messages(QStringLiteral("Quellmoor"));

    presser.start(0);
    // The title literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: \x9Fe would be one escape.
    messages.show(dashUtf8,
                  "Gr\xC3\xB6\xC3\x9F"
                  "e",
                  Icon::Warning);
    QCOMPARE(seen.mid(0, 2), QStringList({QStringLiteral("Gr\u00F6\u00DFe"), dash}));

    // Without this the note's entries would stay in front and the positions below would read them
    // again.
    seen.clear();
    presser.start(0);
    const std::optional<bool> agreed =
        messages.ask(dashUtf8, "Ja, ausschalten \xE2\x9C\x93", "Nein \xE2\x80\x93 so lassen");
    QCOMPARE(agreed, std::optional<bool>(true));
    QCOMPARE(seen.mid(0, 2), QStringList({QStringLiteral("Quellmoor"), dash}));
    // Compared as a set, so the order in which the box lists its buttons does not matter.
    QCOMPARE(QSet<QString>(seen.begin() + 2, seen.end()),
             QSet<QString>({QStringLiteral("Ja, ausschalten \u2713"),
                            QStringLiteral("Nein \u2013 so lassen")}));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestWidgetMessageBox)
#include "tst_widgetmessagebox.moc"
