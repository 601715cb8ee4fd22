/*
 * Checks the sync history from single lines up to the summary shown to the user. A SyncRecord
 * becomes one line of JSON through lineOf(), append() adds such lines to a file beside the log,
 * and parse(), read() and scan() turn them back into records while counting the lines they skip.
 * HistorySummary then takes that reading and states counts and drift, or the reason there is none.
 * The expected bytes and the list of accepted JSON oddities are a contract with history files
 * already on disk, so changing them changes which old lines can still be read.
 */
#include "fakes/Fakes.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"

#include "log/DriftFit.h"
#include "log/HistorySummary.h"
#include "log/SyncHistory.h"
#include "platform/linux/IconvTextEncoding.h"
#include "platform/linux/PosixLogFileSystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

namespace base = quellmoor::base;

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::fakes;

namespace {
// The fixed start of the test histories, held as Qt's type for date arithmetic and as the UTC time
// point that records carry; both name the same moment.
const QDateTime StartDay(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
const base::UtcTime Start = base::toUtcTime(StartDay);
constexpr qint64 HourMs = 3'600'000;

// A completed sync atMs after Start. A negative offset means that this clock was ahead of the
// server. The 540 ms and 80 ms appear again in the expected lines below, and the uncertainty also
// feeds the drift margin in the summary, so a change here has to be carried there.
SyncRecord reading(qint64 atMs, qint64 offsetMs, bool clockSet, qint64 uncertaintyMs = 540) {
    SyncRecord record;
    record.utc = Start + std::chrono::milliseconds(atMs);
    record.server = "time.example.org";
    record.outcome = SyncOutcome::Completed;
    record.offsetMs = offsetMs;
    record.uncertaintyMs = uncertaintyMs;
    record.roundTripMs = 80;
    record.clockSet = clockSet;
    return record;
}

// Sets neither offset nor round trip and leaves the uncertainty and clockSet at their defaults,
// which the expected lines show as null, null, 0 and false.
SyncRecord timedOut(qint64 atMs) {
    SyncRecord record;
    record.utc = Start + std::chrono::milliseconds(atMs);
    record.server = "time.example.org";
    record.outcome = SyncOutcome::TimedOut;
    return record;
}

// A clock that gains gainMsPerHour, synced every hour and set each time: each sync finds it
// that far ahead (the offset is the server's clock less this one's).
QList<SyncRecord> hourlySets(int syncs, qint64 gainMsPerHour) {
    QList<SyncRecord> records;
    // The first sync has no earlier one to have drifted from, so it reads zero. As each sync sets
    // the clock, the later offsets do not add up: with a gain of 50, each one after the first is
    // -50.
    for (int i = 0; i < syncs; ++i)
        records.append(reading(i * HourMs, i == 0 ? 0 : -gainMsPerHour, true));
    return records;
}

// The log is built over the fakes above it, and the history over the log and the files, so the
// order of the members matters. The fake file system works on real files in the temporary folder,
// which is why written() can read the result with QFile.
struct Rig {
    QTemporaryDir folder;
    FakeClock clock;
    FakeLocale locale;
    FakeLogFiles files;
    quellmoor::platform::IconvTextEncoding encoding;
    SyncLog log{clock, locale, files, encoding};
    SyncHistory history{log, files};
    Rig() { log.LogPath = folder.filePath(QStringLiteral("log.dat")); }
    // A file that cannot be opened gives the same empty array as an empty file, so comparing with
    // this alone does not show that the file exists.
    QByteArray written() const {
        QFile file(history.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
} // namespace

// Test data columns carry their values as Qt metatypes, which these two types are declared as for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<SyncRecord>)
Q_DECLARE_METATYPE(LogFileSystem::Kind)

class TestSyncHistory : public QObject {
    Q_OBJECT
private slots:
    // The expected lines fix the order of the fields as well as their form: the time in UTC with
    // three digits of milliseconds and a Z, absent numbers as null, and one line feed at the end.
    void lineHoldsEveryFieldAndReadsBack_data() {
        QTest::addColumn<SyncRecord>("record");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("clock set") << reading(HourMs + 123, -740, true)
                                   << QByteArray("{\"utc\":\"2026-03-01T01:00:00.123Z\","
                                                 "\"server\":\"time.example.org\",\"outcome\":"
                                                 "\"completed\",\"offset_ms\":-740,"
                                                 "\"uncertainty_ms\":540,\"round_trip_ms\":80,"
                                                 "\"clock_set\":true}\n");
        QTest::newRow("timed out, nothing found")
            << timedOut(0)
            << QByteArray("{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"time.example.org\","
                          "\"outcome\":\"timed-out\",\"offset_ms\":null,\"uncertainty_ms\":0,"
                          "\"round_trip_ms\":null,\"clock_set\":false}\n");
        // The quotes and the final backslash each need a backslash before them. Left bare, the
        // last one would escape the closing quote, and the server's name would run on into the
        // next field.
        SyncRecord quoted = timedOut(0);
        quoted.server = "[::1]:1313 \"x\"\\";
        quoted.outcome = SyncOutcome::ConnectionFailed;
        QTest::newRow("a server name that needs escaping")
            << quoted
            << QByteArray("{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"[::1]:1313 "
                          "\\\"x\\\"\\\\\",\"outcome\":\"connection-failed\",\"offset_ms\":null,"
                          "\"uncertainty_ms\":0,\"round_trip_ms\":null,\"clock_set\":false}\n");
    }
    void lineHoldsEveryFieldAndReadsBack() {
        QFETCH(SyncRecord, record);
        QFETCH(QByteArray, line);
        QCOMPARE(SyncHistory::lineOf(record), line);
        const HistoryReading back = SyncHistory::parse(line);
        QCOMPARE(back.skippedLines, 0);
        QCOMPARE(back.records.size(), 1);
        const SyncRecord& read = back.records.constFirst();
        QCOMPARE(read.utc, record.utc);
        // Pins the type at compile time, since comparing two moments would not show that the field
        // had become a type which carries an offset as well.
        static_assert(std::is_same_v<decltype(read.utc), base::UtcTime>);
        QCOMPARE(read.server, record.server);
        QCOMPARE(read.outcome, record.outcome);
        QCOMPARE(read.offsetMs, record.offsetMs);
        QCOMPARE(read.uncertaintyMs, record.uncertaintyMs);
        QCOMPARE(read.roundTripMs, record.roundTripMs);
        QCOMPARE(read.clockSet, record.clockSet);
    }

    // Both directions are checked, because a history is written with the word and read back
    // through it, and the set reveals two outcomes sharing one. The list is kept by hand: a new
    // outcome must be added here and the count raised, or it goes untested.
    void everyOutcomeHasAWordOfItsOwn() {
        QSet<QString> words;
        for (SyncOutcome outcome :
             {SyncOutcome::Aborted, SyncOutcome::TimedOut, SyncOutcome::ConnectionFailed,
              SyncOutcome::Completed, SyncOutcome::Queried, SyncOutcome::InvalidReply,
              SyncOutcome::Failed}) {
            words.insert(outcomeWord(outcome));
            QCOMPARE(outcomeOfWord(QString(outcomeWord(outcome))), outcome);
        }
        QCOMPARE(words.size(), 7);
    }

    // A line that is not one this program writes is skipped and counted; the good ones around
    // it are read.
    void damagedLineIsSkippedAndCounted_data() {
        QTest::addColumn<QByteArray>("damaged");
        // The line feed is cut off so that the rows can alter the bare line; the test puts it
        // back.
        const QByteArray good = SyncHistory::lineOf(reading(0, -740, true)).chopped(1);
        QTest::newRow("cut short") << good.left(good.size() / 2);
        // An empty line is counted as skipped too, not passed over in silence.
        QTest::newRow("empty line") << QByteArray();
        // The length is given because the bytes begin with a zero, where a plain C string would
        // end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
        QTest::newRow("an array") << QByteArray("[1,2,3]");
        QTest::newRow("unknown outcome") << QByteArray(good).replace("completed", "won");
        QTest::newRow("time without zone") << QByteArray(good).replace("00:00.000Z", "00:00.000");
        QTest::newRow("impossible date") << QByteArray(good).replace("03-01T", "02-30T");
        QTest::newRow("offset as text") << QByteArray(good).replace("-740", "\"-740\"");
        QTest::newRow("fractional offset") << QByteArray(good).replace("-740", "-740.5");
        QTest::newRow("negative uncertainty") << QByteArray(good).replace(":540", ":-540");
        // Each field is well formed by itself, but a clock cannot have been set without a measured
        // offset, so the record as a whole is refused.
        QTest::newRow("clock set without an offset") << QByteArray(good).replace("-740", "null");
        QTest::newRow("clock_set missing") << QByteArray(good).replace(",\"clock_set\":true", "");
        QTest::newRow("two records on one line") << good + good;
    }
    void damagedLineIsSkippedAndCounted() {
        QFETCH(QByteArray, damaged);
        const QByteArray text = SyncHistory::lineOf(reading(0, 0, true)) + damaged + '\n' +
                                SyncHistory::lineOf(reading(HourMs, -100, true));
        const HistoryReading read = SyncHistory::parse(text);
        QCOMPARE(read.skippedLines, 1);
        QCOMPARE(read.records.size(), 2);
        // The offset of the second record shows that reading went on with the line right after the
        // bad one.
        QCOMPARE(read.records.at(1).offsetMs, -100);
    }

    // A last line without its line feed is still a line.
    void lastLineWithoutLineFeedIsRead() {
        const HistoryReading read =
            SyncHistory::parse(SyncHistory::lineOf(reading(0, -5, true)).chopped(1));
        QCOMPARE(read.records.size(), 1);
        QCOMPARE(read.skippedLines, 0);
    }

    // The file comes in pieces of any size: a line cut across pieces is read whole, a line of
    // the longest length is still read, and one byte more is skipped without being gathered.
    void linesAreReadWholeAcrossPieces_data() {
        QTest::addColumn<qint64>("readStep");
        QTest::newRow("a byte at a time") << qint64(1);
        QTest::newRow("7 bytes") << qint64(7);
        QTest::newRow("4 KiB") << qint64(4096);
        QTest::newRow("as much as asked") << qint64(-1);
    }
    void linesAreReadWholeAcrossPieces() {
        QFETCH(qint64, readStep);
        Rig rig;
        const QByteArray first = SyncHistory::lineOf(reading(0, 0, true));
        const QByteArray last = SyncHistory::lineOf(reading(HourMs, -100, true));
        // JSON allows blanks after the object: a good record as long as a line may be.
        const QByteArray longest =
            first.chopped(1).leftJustified(SyncHistory::LongestLine, ' ') + '\n';
        // LongestLine does not count the line feed. Padding to exactly that length passes; one
        // blank more is refused although the JSON is still good.
        const QByteArray tooLong =
            first.chopped(1).leftJustified(SyncHistory::LongestLine + 1, ' ') + '\n';
        QFile file(rig.history.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two overlong lines in a row show that skipping ends at each line feed. The cut fragment
        // and these two make the three skipped lines, while the last record is read without its
        // line feed.
        file.write(first + "{\"utc\":\n" + longest + tooLong + tooLong + last.chopped(1));
        file.close();
        rig.files.readStep = readStep;
        QList<qint64> offsets;
        // Records are handed over one at a time through the callback; -1 would mark one that lost
        // its offset.
        const HistoryReading read =
            SyncHistory::scan(rig.files, rig.history.path(), [&](const SyncRecord& record) {
                offsets.append(record.offsetMs.value_or(-1));
            });
        QCOMPARE(read.found, HistoryReading::Found::Read);
        QCOMPARE(offsets, QList<qint64>({0, 0, -100}));
        QCOMPARE(read.skippedLines, 3);
        QCOMPARE(rig.files.openHandles(), 0);
    }

    // Whatever is no regular file is not read, and says what it is.
    void onlyARegularFileIsRead_data() {
        QTest::addColumn<LogFileSystem::Kind>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("a named pipe") << LogFileSystem::Kind::NamedPipe
                                      << QStringLiteral("it is a named pipe, not a regular file");
        QTest::newRow("a link") << LogFileSystem::Kind::SymbolicLink
                                << QStringLiteral("it is a symbolic link, not a regular file");
        QTest::newRow("a device") << LogFileSystem::Kind::Device
                                  << QStringLiteral("it is a device, not a regular file");
        QTest::newRow("something else")
            << LogFileSystem::Kind::Other << QStringLiteral("Invalid argument");
    }
    void onlyARegularFileIsRead() {
        QFETCH(LogFileSystem::Kind, kind);
        QFETCH(QString, error);
        Rig rig;
        // A good record is written first, so that the refusal can come only from the kind reported
        // for the opened file, not from its content.
        QVERIFY(!rig.history.append(reading(0, 0, true)));
        rig.files.openedKind = kind;
        const HistoryReading read = SyncHistory::read(rig.files, rig.history.path());
        QCOMPARE(read.found, HistoryReading::Found::Unreadable);
        QCOMPARE(read.error, error);
        QVERIFY(read.records.isEmpty());
    }

    // A line laid out as this program writes it is read without a JSON document; any other is
    // read as JSON. Both ways come to the same record, or to none.
    void ownLayoutAndJsonAgree_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("offsetMs");
        const QByteArray good = SyncHistory::lineOf(reading(0, -740, true)).chopped(1);
        QTest::newRow("as written") << good << true << qint64(-740);
        QTest::newRow("blanks between fields")
            << QByteArray(good).replace(",", " , ") << true << qint64(-740);
        QTest::newRow("fields in another order")
            << QByteArray(good).replace("\"clock_set\":true}", "\"clock_set\":true,\"x\":1}")
            << true << qint64(-740);
        // Not digits alone, but the value is whole: -7.4e2 comes to -740. What counts is the
        // number, not its spelling, whereas the leading zero in the next row breaks the JSON
        // grammar itself.
        QTest::newRow("offset with an exponent")
            << QByteArray(good).replace("-740", "-7.4e2") << true << qint64(-740);
        QTest::newRow("offset with a leading zero")
            << QByteArray(good).replace("-740", "-0740") << false << qint64(0);
        // Sixteen digits still lie below 9007199254740992, up to which a double holds every whole
        // number, so the value comes back exactly. The 17 digits of the next row lie beyond it and
        // cost the whole line, rather than giving a rounded offset.
        QTest::newRow("offset of 16 digits")
            << QByteArray(good).replace("-740", "-1234567890123456") << true
            << qint64(-1234567890123456);
        QTest::newRow("offset past what a double holds")
            << QByteArray(good).replace("-740", "-90071992547409930") << false << qint64(0);
        QTest::newRow("minus zero") << QByteArray(good).replace("-740", "-0") << true << qint64(0);
        QTest::newRow("a server with an escape")
            << QByteArray(good).replace("time.example.org", "time\\u002eexample.org") << true
            << qint64(-740);
        QTest::newRow("a server beyond ASCII")
            << QByteArray(good).replace("time.example.org", "zeit.beispiel.\xc3\xa9") << true
            << qint64(-740);
        // Qt's calendar has no year 0, and the earliest time written in these tests is in year 1.
        QTest::newRow("year 0") << QByteArray(good).replace("2026-", "0000-") << false << qint64(0);
        QTest::newRow("second 60")
            << QByteArray(good).replace(":00.000Z", ":60.000Z") << false << qint64(0);
        // Lets a file whose lines end in carriage return and line feed be read as well.
        QTest::newRow("a carriage return at the end") << good + '\r' << true << qint64(-740);
        QTest::newRow("true in capitals")
            << QByteArray(good).replace("true", "TRUE") << false << qint64(0);
    }
    void ownLayoutAndJsonAgree() {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        QFETCH(qint64, offsetMs);
        const HistoryReading parsed = SyncHistory::parse(line + '\n');
        QCOMPARE(parsed.records.size(), read ? 1 : 0);
        QCOMPARE(parsed.skippedLines, read ? 0 : 1);
        if (!read)
            return;
        const SyncRecord& record = parsed.records.constFirst();
        QCOMPARE(record.offsetMs, offsetMs);
        QCOMPARE(record.utc, Start);
        static_assert(std::is_same_v<decltype(record.utc), base::UtcTime>);
        QCOMPARE(record.uncertaintyMs, 540);
        QCOMPARE(record.roundTripMs, 80);
        QVERIFY(record.clockSet);
        QCOMPARE(record.outcome, SyncOutcome::Completed);
        if (!line.contains("zeit"))
            QCOMPARE(base::fromUtf8(record.server), QStringLiteral("time.example.org"));
        else
            QCOMPARE(base::fromUtf8(record.server), QStringLiteral("zeit.beispiel.\u00e9"));
    }

    // Texts are written as they always were: control characters, quotes and backslashes
    // escaped, the rest as it is, in UTF-8; numbers in full.
    void lineIsWrittenAsItAlwaysWas_data() {
        QTest::addColumn<SyncRecord>("record");
        QTest::addColumn<QByteArray>("line");
        QByteArray ascii;
        for (int c = 0; c < 0x80; ++c)
            ascii.append(char(c));
        SyncRecord every = reading(0, -740, true);
        every.server = ascii.toStdString();
        QTest::newRow("every ASCII character")
            << every
            << QByteArray("{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"\\u0000\\u0001\\u0002"
                          "\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
                          "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
                          "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789"
                          ":;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}"
                          "~\x7f\",\"outcome\":\"completed\",\"offset_ms\":-740,\"uncertainty_ms\":"
                          "540,\"round_trip_ms\":80,\"clock_set\":true}\n");
        // Characters of two, three and four bytes, among them the line separator U+2028 and the
        // noncharacter U+FFFF, all go out unescaped.
        SyncRecord beyond = reading(0, -740, true);
        beyond.server = std::string("\xf0\x9f\x98\x80 \xe2\x80\xa8 \xef\xbf\xbf \xc2\x80 "
                                    "\xc2\xa0 \xe6\x97\xb6\xe9\x97\xb4.\xc3\xa9");
        QTest::newRow("beyond ASCII")
            << beyond
            << QByteArray("{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"\xf0\x9f\x98\x80 "
                          "\xe2\x80\xa8 \xef\xbf\xbf \xc2\x80 \xc2\xa0 \xe6\x97\xb6\xe9\x97\xb4."
                          "\xc3\xa9\",\"outcome\":\"completed\",\"offset_ms\":-740,"
                          "\"uncertainty_ms\":540,\"round_trip_ms\":80,\"clock_set\":true}\n");
        // Numbers must be written as integers: through a double, 9223372036854775807 would come
        // out as 9223372036854775808.
        SyncRecord largest = timedOut(0);
        largest.server = "s";
        largest.outcome = SyncOutcome::Completed;
        largest.offsetMs = std::numeric_limits<qint64>::max();
        largest.uncertaintyMs = std::numeric_limits<qint64>::max();
        largest.roundTripMs = std::numeric_limits<qint64>::min();
        QTest::newRow("the largest numbers")
            << largest
            << QByteArray("{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"s\",\"outcome\":"
                          "\"completed\",\"offset_ms\":9223372036854775807,\"uncertainty_ms\":"
                          "9223372036854775807,\"round_trip_ms\":-9223372036854775808,"
                          "\"clock_set\":false}\n");
        // The year keeps four digits, 0001. The offset is one past the range in which a double
        // holds every whole number, so a detour through a double would end in 992 instead of 993.
        SyncRecord earliest = largest;
        earliest.utc = base::toUtcTime(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        earliest.offsetMs = -9007199254740993;
        earliest.uncertaintyMs = 0;
        earliest.roundTripMs.reset();
        QTest::newRow("the first year, an offset past a double")
            << earliest
            << QByteArray("{\"utc\":\"0001-01-01T00:00:00.000Z\",\"server\":\"s\",\"outcome\":"
                          "\"completed\",\"offset_ms\":-9007199254740993,\"uncertainty_ms\":0,"
                          "\"round_trip_ms\":null,\"clock_set\":false}\n");
    }
    // Only writing is compared here, because the reader refuses offsets this large and some of
    // these lines would not come back.
    void lineIsWrittenAsItAlwaysWas() {
        QFETCH(SyncRecord, record);
        QFETCH(QByteArray, line);
        QCOMPARE(SyncHistory::lineOf(record), line);
    }

    // Lines of JSON that this program never wrote are read or refused as they always were.
    void jsonLineIsReadAsItAlwaysWas_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("server");
        QTest::addColumn<qint64>("offsetMs");
        const QByteArray good = SyncHistory::lineOf(reading(0, -740, true)).chopped(1);
        // Puts a further field after clock_set, inside the object. This serves both for unknown
        // fields, which are read past if they are valid JSON, and for repeating a known one.
        const auto with = [&](const char* field) {
            return QByteArray(good).replace("\"clock_set\":true",
                                            "\"clock_set\":true," + QByteArray(field));
        };
        const auto served = [&](const char* server) {
            return QByteArray(good).replace("time.example.org", server);
        };
        const auto offset = [&](const char* number) {
            return QByteArray(good).replace("-740", number);
        };
        const QString host = QStringLiteral("time.example.org");
        // The object itself is one level, so a depth of 1023 arrays makes 1024 levels in all, the
        // deepest that is accepted.
        const auto nested = [&](char open, char close, int depth) {
            return with(
                ("\"x\":" + QByteArray(depth, open) + QByteArray(depth, close)).constData());
        };
        QTest::newRow("a raw tab in the server") << served("tab\t") << true << "tab\t" << -740ll;
        // The helper takes a C string, which cannot hold a zero byte, so a placeholder Z is
        // swapped for it afterwards. Inside a string the raw byte is accepted; outside the object,
        // as in the next two rows, it is not.
        QTest::newRow("a raw zero byte in a string")
            << with("\"x\":\"aZb\"").replace("aZb", QByteArray("a\0b", 3)) << true << host
            << -740ll;
        QTest::newRow("a zero byte after the object")
            << good + QByteArray("\0x", 2) << false << host << 0ll;
        QTest::newRow("a zero byte before the object")
            << QByteArray(1, '\0') + good << false << host << 0ll;
        QTest::newRow("an escaped zero")
            << served("a\\u0000b") << true << QString::fromLatin1("a\0b", 3) << -740ll;
        QTest::newRow("an escaped slash") << served("a\\/b") << true << "a/b" << -740ll;
        QTest::newRow("an escaped pair")
            << served("\\ud83d\\ude00") << true << QString::fromUtf8("\xf0\x9f\x98\x80") << -740ll;
        // An escape JSON does not know loses its backslash and keeps the letter, so ti\me reads as
        // time. Before a byte beyond ASCII the same thing costs the line.
        QTest::newRow("an escape of a plain letter")
            << served("ti\\me") << true << "time" << -740ll;
        QTest::newRow("an escape of a blank") << served("a\\ b") << true << "a b" << -740ll;
        QTest::newRow("an escape of a letter beyond ASCII")
            << served("a\\\xc3\xa9") << false << host << 0ll;
        QTest::newRow("an escape cut short") << with("\"x\":\"\\u12\"") << false << host << 0ll;
        // Broken UTF-8 refuses the whole line, even in the key of a field that is otherwise
        // ignored; it is never replaced by a substitute character.
        QTest::newRow("invalid UTF-8") << served("bad\xff") << false << host << 0ll;
        QTest::newRow("an overlong encoding") << served("over\xc0\xaf") << false << host << 0ll;
        QTest::newRow("an encoded surrogate") << served("sur\xed\xa0\x80") << false << host << 0ll;
        QTest::newRow("past the last code point")
            << served("\xf4\x90\x80\x80") << false << host << 0ll;
        QTest::newRow("a sequence cut short") << served("\xf0\x9f\x98") << false << host << 0ll;
        QTest::newRow("invalid UTF-8 in a key") << with("\"\xff\":1") << false << host << 0ll;
        // A byte order mark in front is stepped over, as are blanks, tabs and a carriage return
        // around the object. A form feed is no JSON blank and is refused.
        QTest::newRow("a byte order mark") << "\xef\xbb\xbf" + good << true << host << -740ll;
        QTest::newRow("blanks around") << " \t" + good + " \t\r" << true << host << -740ll;
        QTest::newRow("a form feed before") << '\f' + good << false << host << 0ll;
        QTest::newRow("a comma after") << good + ',' << false << host << 0ll;
        QTest::newRow("a second value after") << good + " {}" << false << host << 0ll;
        // As a double the first would be infinite and the second zero. Both are refused rather
        // than read as a value the line does not state.
        QTest::newRow("offset too large for a double") << offset("1e400") << false << host << 0ll;
        QTest::newRow("offset too small for a double") << offset("1e-400") << false << host << 0ll;
        QTest::newRow("offset of a double's last whole number")
            << offset("9007199254740992") << true << host << 9007199254740992ll;
        // The limit is applied after conversion to a double: 9007199254740993 rounds to
        // 9007199254740992 and passes with that value, while 9007199254740994 is held exactly and
        // is refused as too large.
        QTest::newRow("offset rounded to a double's last whole number")
            << offset("9007199254740993") << true << host << 9007199254740992ll;
        QTest::newRow("offset past a double's whole numbers")
            << offset("9007199254740994") << false << host << 0ll;
        QTest::newRow("offset past 64 bits")
            << offset("18446744073709551616") << false << host << 0ll;
        QTest::newRow("offset with a point") << offset("1.0") << true << host << 1ll;
        QTest::newRow("offset with nothing after its point")
            << offset("-1.") << true << host << -1ll;
        QTest::newRow("offset with a tiny mantissa")
            << offset("0.0000001e7") << true << host << 1ll;
        // Numbers in unknown fields are checked too, so one that overflows costs the line although
        // nobody uses it.
        QTest::newRow("a number past a double elsewhere")
            << with("\"x\":[1e999]") << false << host << 0ll;
        // Half the smallest double is about 2.47e-324, so 2e-324 rounds to zero although its
        // digits are not zero, and is refused. 4.9e-324 rounds to that smallest double and passes,
        // and 0.000e999 passes because it really is zero.
        QTest::newRow("a number that comes to zero elsewhere")
            << with("\"x\":2e-324") << false << host << 0ll;
        QTest::newRow("a subnormal number elsewhere")
            << with("\"x\":4.9e-324") << true << host << -740ll;
        QTest::newRow("a zero with a huge exponent")
            << with("\"x\":0.000e999") << true << host << -740ll;
        QTest::newRow("an integer past 64 bits elsewhere")
            << with("\"x\":123456789012345678901234567890") << true << host << -740ll;
        // More lenient than the JSON grammar, which wants digits on both sides of a point. A
        // number without any digit, or with a leading zero or a plus sign, is still refused.
        QTest::newRow("a number without a whole part")
            << with("\"x\":.5") << true << host << -740ll;
        QTest::newRow("a point and an exponent") << with("\"x\":1.e5") << true << host << -740ll;
        QTest::newRow("a point after the exponent") << with("\"x\":1e5.") << false << host << 0ll;
        QTest::newRow("a lone minus") << with("\"x\":-") << false << host << 0ll;
        QTest::newRow("a minus and a point") << with("\"x\":-.") << false << host << 0ll;
        QTest::newRow("an exponent without digits") << with("\"x\":1e") << false << host << 0ll;
        QTest::newRow("a leading zero") << with("\"x\":01") << false << host << 0ll;
        QTest::newRow("a plus sign") << with("\"x\":+1") << false << host << 0ll;
        QTest::newRow("NaN") << with("\"x\":NaN") << false << host << 0ll;
        QTest::newRow("Infinity") << with("\"x\":Infinity") << false << host << 0ll;
        QTest::newRow("a trailing comma") << with("\"x\":[1,]") << false << host << 0ll;
        // When a field is repeated the last one counts, and only that one is checked: a wrong
        // server followed by a right one is read, the other way round it is not.
        QTest::newRow("offset given twice") << with("\"offset_ms\":5") << true << host << 5ll;
        QTest::newRow("server given twice")
            << with("\"server\":\"two\"") << true << "two" << -740ll;
        QTest::newRow("server given twice, the last wrong")
            << with("\"server\":null") << false << host << 0ll;
        QTest::newRow("server given twice, the last right")
            << with("\"server\":1,\"server\":\"ok\"") << true << "ok" << -740ll;
        QTest::newRow("clock_set given twice, the last wrong")
            << with("\"clock_set\":\"x\"") << false << host << 0ll;
        QTest::newRow("a key with an escape")
            << QByteArray(good).replace("\"utc\"", "\"ut\\u0063\"") << true << host << -740ll;
        QTest::newRow("nested 1024 deep") << nested('[', ']', 1023) << true << host << -740ll;
        QTest::newRow("nested 1025 deep") << nested('[', ']', 1024) << false << host << 0ll;
        QTest::newRow("nested 2000 deep") << nested('[', ']', 2000) << false << host << 0ll;
        // The brackets alone are twice the longest line, so this one is already too long before
        // its depth matters.
        QTest::newRow("nested past the longest line")
            << nested('[', ']', SyncHistory::LongestLine) << false << host << 0ll;
        QTest::newRow("clock_set as a number")
            << QByteArray(good).replace("true", "1") << false << host << 0ll;
        // Only the offset and the round trip may be null, and even those must be present, as the
        // next row shows for the round trip.
        QTest::newRow("uncertainty as null")
            << QByteArray(good).replace(":540", ":null") << false << host << 0ll;
        QTest::newRow("a round trip missing")
            << QByteArray(good).replace(",\"round_trip_ms\":80", "") << false << host << 0ll;
    }
    void jsonLineIsReadAsItAlwaysWas() {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        QFETCH(QString, server);
        QFETCH(qint64, offsetMs);
        const HistoryReading parsed = SyncHistory::parse(line + '\n');
        QCOMPARE(parsed.records.size(), read ? 1 : 0);
        QCOMPARE(parsed.skippedLines, read ? 0 : 1);
        // In rows that are refused, the server and offset columns are fillers and are not
        // compared.
        if (!read)
            return;
        QCOMPARE(base::fromUtf8(parsed.records.constFirst().server), server);
        QCOMPARE(parsed.records.constFirst().offsetMs, offsetMs);
    }

    void appendFollowsTheLoggingSwitch() {
        Rig rig;
        QCOMPARE(rig.history.path(), rig.folder.filePath(QStringLiteral("history.jsonl")));
        // append() returns the reason for a failure, so an empty result means that there was none.
        // With logging switched off it also returns nothing, since writing no line is then what
        // was asked for.
        QVERIFY(!rig.history.append(reading(0, 0, true)));
        rig.log.LogEnabled = false;
        QVERIFY(!rig.history.append(reading(HourMs, -10, true)));
        rig.log.LogEnabled = true;
        QVERIFY(!rig.history.append(reading(2 * HourMs, -20, true)));
        QCOMPARE(rig.written(), SyncHistory::lineOf(reading(0, 0, true)) +
                                    SyncHistory::lineOf(reading(2 * HourMs, -20, true)));
        // The append made while logging was off did not even take the lock.
        QCOMPARE(rig.files.locks, 2);
    }

    // The history is appended through the log's machinery: a disk that fills up part-way
    // leaves no fragment behind, and the failure names the history file.
    void lineCutShortIsTakenOutAgain() {
        Rig rig;
        QVERIFY(!rig.history.append(reading(0, 0, true)));
        // Kept so that the check at the end covers the earlier record too: taking out the fragment
        // must not touch the line already there.
        const QByteArray before = rig.written();
        rig.files.writeStep = 10;
        // A line is well over 100 bytes long, so it cannot fit into 25, and with writes of 10 at a
        // time the failure comes after part of it has been written.
        rig.files.room = 25;
        const std::optional<QString> error =
            base::qtReason(rig.history.append(reading(HourMs, -10, true)));
        QVERIFY(error);
        QVERIFY2(error->startsWith(QStringLiteral("Cannot write to the history file ") +
                                   rig.history.path()),
                 qPrintable(*error));
        QVERIFY2(error->contains(QStringLiteral("No space left on device")), qPrintable(*error));
        QCOMPARE(rig.written(), before);
    }

    // Without a log path there is no folder to put the history beside, so its path is empty too.
    // That is not an error, and no file is opened, not even one with an empty name.
    void noLogLocationWritesNoHistory() {
        Rig rig;
        rig.log.LogPath.clear();
        QVERIFY(rig.history.path().isEmpty());
        QVERIFY(!rig.history.append(reading(0, 0, true)));
        QCOMPARE(rig.files.opens, 0);
    }

    void summaryTellsWhatIsWrong_data() {
        QTest::addColumn<QByteArray>("content"); // "missing": no file at all
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray("missing") << QStringLiteral("There is no history");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("holds no syncs yet");
        // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
        // escape. Both lines are unreadable, which is reported as damage and not as an empty
        // history.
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
        // The word stands for a file that is never created, so that a missing history can be told
        // from an empty one.
        if (content != "missing") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // This goes through the real file system, as the difference between a missing and an empty
        // file has to come from it.
        const HistorySummary summary = HistorySummary::of(SyncHistory::read(posix, path), path);
        QVERIFY(summary.problem);
        QVERIFY2(summary.problem->contains(problem), qPrintable(*summary.problem));
        QVERIFY(summary.problem->contains(path));
    }

    // A folder must come back as unreadable with a reason, not as a missing history or one without
    // lines.
    void folderInPlaceOfTheFileCannotBeRead() {
        QTemporaryDir folder;
        PosixLogFileSystem posix;
        const HistoryReading read = SyncHistory::read(posix, folder.path());
        QCOMPARE(read.found, HistoryReading::Found::Unreadable);
        QVERIFY(!read.error.isEmpty());
    }

    void summaryStatesCountsDriftAndSkippedLines() {
        // Twenty-five hourly syncs span exactly one day, and a gain of 50 ms an hour makes 1.2 s a
        // day, or 13.89 ppm.
        QList<SyncRecord> records = hourlySets(25, 50);
        // A jump of an hour in one reading. The clock was set there, so the next sync is back at
        // -50 and only the span leading up to the jump is left out.
        records[10].offsetMs = -3'600'000;
        // Goes between the syncs at four and five hours, which keeps the records in order of time.
        // It counts as a sync and as a failure, but has no offset for the drift to use.
        records.insert(5, timedOut(4 * HourMs + 1000));
        HistoryReading reading;
        reading.found = HistoryReading::Found::Read;
        reading.records = records;
        reading.skippedLines = 2;
        const HistorySummary summary = HistorySummary::of(reading, QStringLiteral("h"));
        QVERIFY(!summary.problem);
        // The margin agrees with two uncertainties of 540 ms per hourly span: 1.08 s an hour is
        // 25.92 s a day, and divided by the root of the 23 spans kept that is 5.405 s. It is wider
        // than the drift itself, which is stated all the same.
        QCOMPARE(summary.lines,
                 QStringList({QStringLiteral("26 syncs from 2026-03-01 00:00 to 2026-03-02 00:00 "
                                             "UTC: 25 read the time, 25 set the clock, 1 failed."),
                              QStringLiteral("Drift: the clock gains 1.200 s a day (13.89 ppm), "
                                             "within 5.405 s a day; fitted from 25 syncs."),
                              QStringLiteral("1 span(s) between syncs left out as steps: the clock "
                                             "moved more than drift explains."),
                              QStringLiteral("2 line(s) of the history could not be read and "
                                             "were skipped.")}));
    }

    // A drift no quartz clock has, or one the syncs cannot tell from their uncertainty, is no
    // number of seconds a day; the counts say "sync" of one sync.
    void summarySaysWhyItTellsNoDrift_data() {
        QTest::addColumn<QList<SyncRecord>>("records");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("drift");
        // Fifty-one years, taken from the calendar so that leap days are counted. The second
        // reading is as far ahead as the time since the first, so the clock seems to have gained
        // the whole span, which is a step and no drift.
        const qint64 yearsAheadMs = StartDay.msecsTo(StartDay.addYears(51));
        QTest::newRow("one sync")
            << QList<SyncRecord>{reading(0, -50, false)}
            << QStringLiteral("1 sync from 2026-03-01 00:00 to 2026-03-01 00:00 UTC: 1 read the "
                              "time, 0 set the clock, 0 failed.")
            << QStringLiteral("Drift: too few syncs to tell.");
        QTest::newRow("a reading decades off")
            << QList<SyncRecord>{reading(0, 0, true), reading(yearsAheadMs, -yearsAheadMs, false)}
            << QStringLiteral("2 syncs from 2026-03-01 00:00 to 2077-03-01 00:00 UTC")
            << QStringLiteral("Drift: too little to go on. Every span between syncs was a step");
        // A change of 100 ms in 180 s is about 556 ppm, but two uncertainties of 540 ms allow for
        // 6000 ppm either way, so the syncs cannot tell the drift from their own error.
        QTest::newRow("three minutes")
            << QList<SyncRecord>{reading(0, 0, true), reading(180'000, -100, false)}
            << QStringLiteral("2 syncs from ")
            << QStringLiteral("Drift: too little to go on. The syncs span too short a time");
    }
    void summarySaysWhyItTellsNoDrift() {
        QFETCH(QList<SyncRecord>, records);
        QFETCH(QString, counts);
        QFETCH(QString, drift);
        HistoryReading history;
        history.found = HistoryReading::Found::Read;
        history.records = records;
        const HistorySummary summary = HistorySummary::of(history, QStringLiteral("h"));
        QVERIFY(!summary.problem);
        // Only the beginning is compared, which lets the rows leave out the rest of a long
        // sentence.
        QVERIFY2(summary.lines.at(0).startsWith(counts), qPrintable(summary.lines.at(0)));
        QVERIFY2(summary.lines.at(1).startsWith(drift), qPrintable(summary.lines.at(1)));
        // The fitted value must be absent as well, so that code using the number instead of the
        // text does not take up a meaningless one.
        QVERIFY(!summary.drift.gain);
    }

    // A single reading leaves no span to measure a gain over. That is no problem with the history,
    // so the summary still gives its lines.
    void summarySaysWhenThereAreTooFew() {
        HistoryReading history;
        history.found = HistoryReading::Found::Read;
        history.records = {reading(0, -50, false)};
        const HistorySummary summary = HistorySummary::of(history, QStringLiteral("h"));
        QVERIFY(!summary.problem);
        QVERIFY(summary.lines.at(1).startsWith(QStringLiteral("Drift: too few syncs to tell.")));
    }
};

QTEST_GUILESS_MAIN(TestSyncHistory)
#include "tst_synchistory.moc"
