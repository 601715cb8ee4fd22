/*
 * Checks how WindowPlatform::choose turns three environment strings and a display probe into a
 * verdict: whether a window is reachable, which plugin name to set, and the line to print if none
 * is. Qt Test runs each function ending in _data first, then its partner once per row. The partner
 * builds a TableDisplayProbe from the row, calls choose and compares the result, so no real
 * display is contacted. The probe also records the questions it gets, which lets choice check the
 * order of probing as well as the outcome.
 */
#include "app/WindowPlatform.h"

#include <QTest>

using namespace quellmoor::platform;
using namespace quellmoor::app;

using WindowSystem = DisplayProbe::WindowSystem;

namespace {
// Answers from a table and remembers what it was asked.
class TableDisplayProbe : public DisplayProbe {
public:
    // The two flags fix the answer per window system, whatever the environment strings of the row
    // say; a row can thus make a system answer that no variable names.
    TableDisplayProbe(bool waylandUp, bool x11Up) : waylandUp_(waylandUp), x11Up_(x11Up) {}

    bool canConnect(WindowSystem system) const override {
        // One letter per question, in order and with repeats kept, so "xw" means X11 was asked
        // first and Wayland after it.
        asked += system == WindowSystem::Wayland ? u'w' : u'x';
        return system == WindowSystem::Wayland ? waylandUp_ : x11Up_;
    }

    // Keeps the order of the list, which shows up again in the "it has: ..." part of the expected
    // messages.
    std::vector<std::string> qtPlatformPlugins() const override {
        std::vector<std::string> names;
        for (const QString& plugin : plugins)
            names.push_back(plugin.toStdString());
        return names;
    }

    // Mutable because canConnect is const and choice holds its probe as const.
    mutable QString asked;
    // As Debian's Qt has them.
    QStringList plugins{QStringLiteral("offscreen"), QStringLiteral("wayland"),
                        QStringLiteral("wayland-egl"), QStringLiteral("xcb")};

private:
    bool waylandUp_;
    bool x11Up_;
};

// A null and an empty QByteArray both arrive as an empty string, so QByteArray() in a row stands
// for an unset variable. The braces fill the result by position: Qt platform, Wayland, X11.
DisplayEnvironment environment(const QByteArray& qtPlatform, const QByteArray& wayland,
                               const QByteArray& x11) {
    return {qtPlatform.toStdString(), wayland.toStdString(), x11.toStdString()};
}
} // namespace

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and the .moc include at the end of the file.
class TestWindowPlatform : public QObject {
    Q_OBJECT
private slots:
    // Where the window goes: the user's QT_QPA_PLATFORM untouched when it can connect, and
    // otherwise X11 (XWayland in a Wayland session) before Wayland, each only when named and
    // answering. The probe is asked only what the choice needs.
    void choice_data() {
        // The rows stream their values in the order in which the columns are added, and the types
        // must match; a new column needs a value at the same place in each row.
        QTest::addColumn<QByteArray>("qtPlatform");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<bool>("waylandUp");
        QTest::addColumn<bool>("x11Up");
        QTest::addColumn<bool>("reachable");
        // Empty both when the user's own setting is left to stand and when nothing can be reached;
        // the reachable column tells the two apart.
        QTest::addColumn<QByteArray>("chosen");
        // QString rather than QByteArray, because Qt Test stores a plain string literal streamed
        // into a row as a QString.
        QTest::addColumn<QString>("asked");

        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0") << false
                                     << true << true << QByteArray("xcb") << "x";
        // Both systems would answer, but X11 answers first, so Wayland is never asked.
        QTest::newRow("Wayland session with XWayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":0") << true << true << true
            << QByteArray("xcb") << "x";
        QTest::newRow("Wayland session, XWayland gone")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":0") << true << false << true
            << QByteArray("wayland") << "xw";
        // With DISPLAY unset, X11 is not asked at all: "w", not "xw".
        QTest::newRow("Wayland session without XWayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << true << false << true
            << QByteArray("wayland") << "w";
        QTest::newRow("stale Wayland, live X11")
            << QByteArray() << QByteArray("gone") << QByteArray(":0") << false << true << true
            << QByteArray("xcb") << "x";
        QTest::newRow("stale Wayland") << QByteArray() << QByteArray("gone") << QByteArray()
                                       << false << true << false << QByteArray() << "w";
        // Wayland would answer here, but WAYLAND_DISPLAY is unset, so it is neither asked nor
        // chosen.
        QTest::newRow("stale X11") << QByteArray() << QByteArray() << QByteArray(":77") << true
                                   << false << false << QByteArray() << "x";
        QTest::newRow("both stale") << QByteArray() << QByteArray("gone") << QByteArray(":77")
                                    << false << false << false << QByteArray() << "xw";
        QTest::newRow("nothing named") << QByteArray() << QByteArray() << QByteArray() << true
                                       << true << false << QByteArray() << "";
        QTest::newRow("empty QT_QPA_PLATFORM is unset")
            << QByteArray("") << QByteArray("wayland-0") << QByteArray(":0") << true << true << true
            << QByteArray("xcb") << "x";

        // The plugin the user named decides which system is asked, so the X11 first order of the
        // rows above does not apply.
        QTest::newRow("user's wayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << true << true
            << true << QByteArray() << "w";
        // A user's choice that fails is not replaced: X11 would answer, yet it is not asked and
        // the result is unreachable.
        QTest::newRow("user's wayland, stale, X11 live")
            << QByteArray("wayland") << QByteArray("gone") << QByteArray(":0") << false << true
            << false << QByteArray() << "w";
        // What follows the colon is no part of the plugin name, and wayland-egl leads to the same
        // Wayland question as wayland.
        QTest::newRow("user's wayland-egl with arguments")
            << QByteArray("wayland-egl:nocursor") << QByteArray("wayland-0") << QByteArray() << true
            << false << true << QByteArray() << "w";
        // Unlike a choice made from the session variables, a plugin the user names is probed even
        // when its variable is unset.
        QTest::newRow("user's wayland, WAYLAND_DISPLAY unset")
            << QByteArray("wayland") << QByteArray() << QByteArray() << false << false << false
            << QByteArray() << "w";
        QTest::newRow("user's xcb, stale")
            << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray(":77") << true << false
            << false << QByteArray() << "x";
        // A list is tried in the user's order, here Wayland before X11, the reverse of the default
        // order.
        QTest::newRow("user's fallback list, second live")
            << QByteArray("wayland;xcb") << QByteArray("gone") << QByteArray(":0") << false << true
            << true << QByteArray() << "wx";
        QTest::newRow("user's fallback list, both stale")
            << QByteArray("wayland;xcb") << QByteArray("gone") << QByteArray(":77") << false
            << false << false << QByteArray() << "wx";
        QTest::newRow("user's offscreen needs no display")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << false << false << true
            << QByteArray() << "";
        // Offscreen can always be used, so the list is reachable without a question, even though
        // wayland stands before it.
        QTest::newRow("user's list ending in offscreen")
            << QByteArray("wayland;offscreen") << QByteArray("gone") << QByteArray() << false
            << false << true << QByteArray() << "";
    }
    void choice() {
        QFETCH(QByteArray, qtPlatform);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(bool, waylandUp);
        QFETCH(bool, x11Up);
        QFETCH(bool, reachable);
        QFETCH(QByteArray, chosen);
        QFETCH(QString, asked);
        // A fresh probe for each row, so that asked starts out empty.
        const TableDisplayProbe probe(waylandUp, x11Up);

        const WindowPlatform platform =
            WindowPlatform::choose(environment(qtPlatform, wayland, x11), probe);

        QCOMPARE(platform.reachable, reachable);
        QCOMPARE(QByteArray::fromStdString(platform.qtPlatform), chosen);
        QCOMPARE(probe.asked, asked);
        // A problem text must be there exactly when no window can be shown.
        QCOMPARE(platform.problem.empty(), reachable);
    }

    // Qt aborts where none of the plugins it is to try is installed, whether a display answers
    // or not: the names Qt does not have are passed over, as Qt passes over them, and where
    // none is left one line says what Qt has.
    void missingPlugins_data() {
        QTest::addColumn<QByteArray>("qtPlatform");
        QTest::addColumn<QStringList>("plugins");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QString>("problem");
        const QStringList usual{"offscreen", "wayland", "xcb"};
        // The placeholders take the QT_QPA_PLATFORM value and the joined plugin list; the
        // two-argument arg() fills both in one pass.
        const QString none = QStringLiteral(
            "No window can be shown: Qt has none of the platform plugins that QT_QPA_PLATFORM=%1 "
            "names (it has: %2). Use --sync to sync once without a window.");
        const QString noneFor = QStringLiteral(
            "No window can be shown: Qt has no %1 platform plugin for the display that answers "
            "(it has: %2). Use --sync to sync once without a window.");
        QTest::newRow("a name Qt lacks") << QByteArray("bogus") << usual << false << QByteArray()
                                         << none.arg("bogus", "offscreen, wayland, xcb");
        // The message repeats the whole setting, arguments included, not just the plugin names
        // taken from it.
        QTest::newRow("a list of names Qt lacks")
            << QByteArray("bogus;nonesuch:size=1x1") << usual << false << QByteArray()
            << none.arg("bogus;nonesuch:size=1x1", "offscreen, wayland, xcb");
        // An empty plugin list reads "none" in the message.
        QTest::newRow("Qt has no plugins") << QByteArray("xcb") << QStringList() << false
                                           << QByteArray() << none.arg("xcb", "none");
        // The unknown name is skipped and xcb answers, so the user's setting stands and chosen
        // stays empty.
        QTest::newRow("a name Qt lacks, then xcb")
            << QByteArray("bogus;xcb") << usual << true << QByteArray() << QString();
        // Plugin names match whatever their case: "Offscreen" finds the installed "offscreen".
        QTest::newRow("names in capitals")
            << QByteArray("BOGUS;Offscreen") << usual << true << QByteArray() << QString();
        // X11 answers too, but without an xcb plugin it is of no use, so the choice moves on to
        // Wayland.
        QTest::newRow("no xcb plugin: Wayland")
            << QByteArray() << QStringList{"wayland"} << true << QByteArray("wayland") << QString();
        // Both displays answer and neither has its plugin; the message names xcb, the first in the
        // default order.
        QTest::newRow("no xcb or wayland plugin")
            << QByteArray() << QStringList{"offscreen"} << false << QByteArray()
            << noneFor.arg("xcb", "offscreen");
    }
    void missingPlugins() {
        QFETCH(QByteArray, qtPlatform);
        QFETCH(QStringList, plugins);
        QFETCH(bool, reachable);
        QFETCH(QByteArray, chosen);
        QFETCH(QString, problem);
        // Both systems answer and both variables are set below, so the plugin list alone decides
        // the outcome.
        TableDisplayProbe everythingAnswers(true, true);
        everythingAnswers.plugins = plugins;

        const WindowPlatform platform =
            WindowPlatform::choose(environment(qtPlatform, "wayland-0", ":0"), everythingAnswers);

        QCOMPARE(platform.reachable, reachable);
        QCOMPARE(QByteArray::fromStdString(platform.qtPlatform), chosen);
        QCOMPARE(QString::fromStdString(platform.problem), problem);
    }

    // The one line names what was tried, so that a stale session variable shows; what it
    // echoes from the environment cannot act on the terminal.
    void problem_data() {
        QTest::addColumn<QByteArray>("qtPlatform");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QString>("problem");
        const QString reached = QStringLiteral(
            "No display to show the window on: none can be reached (%1). Use --sync to sync "
            "once without a window.");
        QTest::newRow("nothing named")
            << QByteArray() << QByteArray() << QByteArray()
            << "No display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset). Use "
               "--sync to sync once without a window.";
        // The message lists WAYLAND_DISPLAY before DISPLAY, although X11 is the first to be
        // probed.
        QTest::newRow("both stale") << QByteArray() << QByteArray("gone") << QByteArray(":77")
                                    << reached.arg("WAYLAND_DISPLAY=gone, DISPLAY=:77");
        // DISPLAY is set but left out of the message, since the user's wayland never leads to X11.
        QTest::newRow("user's wayland")
            << QByteArray("wayland") << QByteArray("gone") << QByteArray(":0")
            << reached.arg("QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY=gone");
        QTest::newRow("user's xcb, DISPLAY unset")
            << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray()
            << reached.arg("QT_QPA_PLATFORM=xcb, DISPLAY unset");
        // The variables follow the order of the user's list, and an unset one is reported as such.
        QTest::newRow("user's list")
            << QByteArray("wayland;xcb") << QByteArray() << QByteArray(":77")
            << reached.arg("QT_QPA_PLATFORM=wayland;xcb, "
                           "WAYLAND_DISPLAY unset, DISPLAY=:77");
        // The escape and newline bytes must come out as the visible text \x1b and \x0a, which
        // keeps the message on one line.
        QTest::newRow("control characters")
            << QByteArray() << QByteArray("a\x1b[2Jb\nc") << QByteArray()
            << reached.arg("WAYLAND_DISPLAY=a\\x1b[2Jb\\x0ac");
    }
    void problem() {
        QFETCH(QByteArray, qtPlatform);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QString, problem);
        // The probe keeps its default plugins, so these failures come from the displays and not
        // from a lack of plugins.
        const TableDisplayProbe nothingAnswers(false, false);

        const WindowPlatform platform =
            WindowPlatform::choose(environment(qtPlatform, wayland, x11), nothingAnswers);

        QVERIFY(!platform.reachable);
        QCOMPARE(QString::fromStdString(platform.problem), problem);
    }
};

// The guiless main creates a QCoreApplication, which loads no platform plugin, so the test itself
// runs without a display.
QTEST_GUILESS_MAIN(TestWindowPlatform)
#include "tst_windowplatform.moc"
