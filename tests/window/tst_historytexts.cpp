/*
 * Compares two sets of text constants pair by pair. Each row is named after a constant and holds
 * both copies converted to QString; the test function runs once per row, so a mismatch is reported
 * under that constant's name. A constant removed or renamed in either header stops this from
 * compiling, while one added to both is compared only once it has a row here.
 */
#include "window-win32/WindowTexts.h"
#include "window/WindowTexts.h"

#include <QTest>

// The Win32 History window says what the Linux one says, word for word: each keeps its own
// copy of the texts, in the string type of its own code.
class TestHistoryTexts : public QObject {
    Q_OBJECT
private slots:
    void bothWindowsShowTheSameWords_data() {
        namespace Linux = quellmoor::window::HistoryWindowTexts;
        namespace Win32 = quellmoor::window_win32::HistoryWindowTexts;
        QTest::addColumn<QString>("onLinux");
        QTest::addColumn<QString>("onWin32");
        // Each side is decoded by its own encoding, Latin-1 for the first and UTF-8 for the
        // second, so characters are compared, not bytes. The length is passed along because a
        // string_view need not end in a zero byte.
        const auto row = [](const char* name, QLatin1StringView onLinux, std::string_view onWin32) {
            QTest::newRow(name) << QString(onLinux)
                                << QString::fromUtf8(onWin32.data(), qsizetype(onWin32.size()));
        };
        row("Caption", Linux::Caption, Win32::Caption);
        row("TimeAxis", Linux::TimeAxis, Win32::TimeAxis);
        row("OffsetAxis", Linux::OffsetAxis, Win32::OffsetAxis);
        row("ClockSet", Linux::ClockSet, Win32::ClockSet);
        row("ReadOnly", Linux::ReadOnly, Win32::ReadOnly);
        row("Failed", Linux::Failed, Win32::Failed);
        row("Uncertainty", Linux::Uncertainty, Win32::Uncertainty);
        row("Behind", Linux::Behind, Win32::Behind);
        row("NoLocation", Linux::NoLocation, Win32::NoLocation);
        row("ReadFrom", Linux::ReadFrom, Win32::ReadFrom);
        row("ChartName", Linux::ChartName, Win32::ChartName);
        row("ChartShows", Linux::ChartShows, Win32::ChartShows);
        row("ChartShowsOne", Linux::ChartShowsOne, Win32::ChartShowsOne);
        row("HighestAndLowest", Linux::HighestAndLowest, Win32::HighestAndLowest);
        row("OnlyOffset", Linux::OnlyOffset, Win32::OnlyOffset);
        row("NoOffset", Linux::NoOffset, Win32::NoOffset);
        row("OffsetAt", Linux::OffsetAt, Win32::OffsetAt);
        row("FailedMarked", Linux::FailedMarked, Win32::FailedMarked);
    }
    void bothWindowsShowTheSameWords() {
        QFETCH(QString, onLinux);
        QFETCH(QString, onWin32);
        QCOMPARE(onWin32, onLinux);
    }
};

QTEST_GUILESS_MAIN(TestHistoryTexts)
#include "tst_historytexts.moc"
