/*
 * Checks how a daytime reply becomes a UTC time, how its health digit and log text are read, and
 * the arithmetic around it: the target second of the day, the draw of a server and the parsing of
 * its address. A slot ending in _data lays out rows of input and expected result, and Qt Test runs
 * its partner once per row. An invalid date in a row stands for a reply that must give no time.
 * Build dates are fixed values, so results do not depend on the day of the run.
 */
#include "sync/DaytimeReply.h"
#include "sync/SecondsFromNow.h"
#include "sync/ServerTable.h"

#include <QTest>

// A reply as the servers lay it out: newline, day number, date, time, health fields.
using namespace quellmoor::sync;

// Line feed, five digits and a blank take indices 0 to 6, so an eight-character date starts at 7
// and the time at 16. Day number 61117 is 18 March 2026, a date that no row using this helper
// gives, so the century there comes from the earliest day and not from the day number.
static QString reply(const QString& date, const QString& time) {
    return QStringLiteral("\n61117 ") + date + u' ' + time +
           QStringLiteral(" 00 0 0 123.4 UTC(NIST) *\n");
}

class TestDaytimeReply : public QObject {
    Q_OBJECT
private slots:
    void fieldsAreFixedPositions() {
        const QString text = QStringLiteral("ABCDEF 02-03-07 12:34:56 tail");
        QCOMPARE(DaytimeReply::dateText(text), QStringLiteral("02-03-07"));
        QCOMPARE(DaytimeReply::timeText(text), QStringLiteral("12:34:56"));
    }

    void readUtc_data() {
        QTest::addColumn<QString>("netTime");
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<QDateTime>("expected"); // invalid: unusable

        const QDate build(2026, 12, 18);
        auto utc = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        QTest::newRow("usable") << reply("26-12-18", "10:12:20") << build
                                << utc(2026, 12, 18, 10, 12, 20);
        QTest::newRow("blank-led fields") << QStringLiteral("xxxxxx 02-03-07 12:34:56")
                                          << QDate(2000, 1, 1) << utc(2002, 3, 7, 12, 34, 56);
        QTest::newRow("year 13 is a year")
            << reply("13-10-25", "00:00:00") << QDate(2010, 1, 1) << utc(2013, 10, 25, 0, 0, 0);
        QTest::newRow("30 in the late 2020s")
            << reply("30-01-01", "00:00:00") << build << utc(2030, 1, 1, 0, 0, 0);
        QTest::newRow("00-02-29 after a build of 2000")
            << reply("00-02-29", "12:00:00") << QDate(2000, 1, 1) << utc(2000, 2, 29, 12, 0, 0);
        // From here to minute 60 the impossible dates and times are refused as a whole and not
        // rolled over: 31 November does not become 1 December. Second 60 is refused too, so a leap
        // second gives no time.
        QTest::newRow("31 November") << reply("26-11-31", "10:00:00") << build << QDateTime();
        QTest::newRow("29 February 2027") << reply("27-02-29", "10:00:00") << build << QDateTime();
        QTest::newRow("month 13") << reply("26-13-01", "10:00:00") << build << QDateTime();
        QTest::newRow("month 0") << reply("26-00-01", "10:00:00") << build << QDateTime();
        QTest::newRow("hour 24") << reply("26-12-18", "24:00:00") << build << QDateTime();
        QTest::newRow("second 60") << reply("26-12-18", "23:59:60") << build << QDateTime();
        QTest::newRow("minute 60") << reply("26-12-18", "23:60:00") << build << QDateTime();
        QTest::newRow("short") << QStringLiteral("\n61117 26-12-18 10:1") << build << QDateTime();
        QTest::newRow("empty") << QString() << build << QDateTime();
        // Its 26 characters are enough, yet the eight from index 7 are a blank and "18 10:1", and
        // the eight from index 16 are ":20 2026", neither a date nor a time.
        QTest::newRow("other layout")
            << QStringLiteral("Fri Dec 18 10:12:20 2026\r\n") << build << QDateTime();
        QTest::newRow("letters in date") << reply("2a-12-18", "10:12:20") << build << QDateTime();
        // Exactly 24 characters, but the time field is 1:02:03 and a line feed. A blank in that
        // last place is accepted, as the one-digit hour in blanksAndDigitsAreAscii_data shows.
        QTest::newRow("line end inside the time field")
            << QStringLiteral("\n61117 26-12-18 1:02:03\n") << build << QDateTime();
        QTest::newRow("line end inside the date field")
            << QStringLiteral("\n61117 26-1-18\n10:12:20") << build << QDateTime();
        QTest::newRow("no earliest day") << reply("26-12-18", "10:12:20") << QDate() << QDateTime();
    }
    void readUtc() {
        QFETCH(QString, netTime);
        QFETCH(QDate, earliest);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> value = DaytimeReply::readUtc(netTime, earliest);
        QCOMPARE(value.has_value(), expected.isValid());
        if (value) {
            QCOMPARE(*value, expected);
            // QDateTime compares instants, so a value in local time could equal the expected one;
            // the time spec needs its own check.
            QCOMPARE(value->timeSpec(), Qt::UTC);
        }
    }

    // The century comes from the reply's day number when it names the same YY-MM-DD, and
    // otherwise from the hundred years that start on the day of the build; never from the
    // local clock, which is not asked at all.
    void century_data() {
        QTest::addColumn<QString>("netTime");
        QTest::addColumn<QDate>("expected"); // invalid: unusable
        // In nist a day number can settle the century; bare has letters in its place, which leaves
        // the window from 18 December 2026 to 17 December 2126.
        const QString nist = QStringLiteral("\n%1 %2 10:12:20 00 0 0  50.0 UTC(NIST) * \n");
        const QString bare = QStringLiteral("xxxxxx %1 10:12:20");
        QTest::newRow("day number agrees") << nist.arg("61392", "26-12-18") << QDate(2026, 12, 18);
        // 97916 is 61392 plus 36524, the days of a hundred years with 24 leap days, since 2100 has
        // none. It names the same YY-MM-DD, so it wins over the window, which would give 2026.
        QTest::newRow("day number a century past the window")
            << nist.arg("97916", "26-12-18") << QDate(2126, 12, 18);
        QTest::newRow("day number beyond the window's end")
            << nist.arg("99177", "30-06-01") << QDate(2130, 6, 1);
        // 61391 agrees with its date, so it counts, and it names the day before the build. The
        // reply is then refused; it does not fall back to the window, which would make it 2126.
        QTest::newRow("day number before the build") << nist.arg("61391", "26-12-17") << QDate();
        QTest::newRow("day number of 29 February 2000, before the build")
            << nist.arg("51603", "00-02-29") << QDate();
        QTest::newRow("day number without the line feed")
            << QStringLiteral("61391 26-12-17 10:12:20 00 0 0  50.0 UTC(NIST) *") << QDate();
        // A number that is off by even one day is ignored, not held against the reply.
        QTest::newRow("day number a day off: the window")
            << nist.arg("61393", "26-12-18") << QDate(2026, 12, 18);
        QTest::newRow("day number of another century's next day: the window")
            << nist.arg("97917", "26-12-18") << QDate(2026, 12, 18);
        // The window includes the build day and ends the day before its hundredth anniversary:
        // 26-12-18 stays in 2026, while 26-12-17 in the next row goes to 2126.
        QTest::newRow("the build day") << bare.arg("26-12-18") << QDate(2026, 12, 18);
        QTest::newRow("the day before the build: the next century")
            << bare.arg("26-12-17") << QDate(2126, 12, 17);
        QTest::newRow("99 after the build") << bare.arg("99-12-31") << QDate(2099, 12, 31);
        QTest::newRow("00 after the build") << bare.arg("00-01-01") << QDate(2100, 1, 1);
        QTest::newRow("25: the window's last year") << bare.arg("25-12-18") << QDate(2125, 12, 18);
        QTest::newRow("00-02-29: 2100 has none") << bare.arg("00-02-29") << QDate();
        // A day number needs five digits to count. With 61391 the same date was refused; with 6139
        // the window decides and gives 17 December 2126.
        QTest::newRow("four digits are no day number")
            << nist.arg("6139", "26-12-17") << QDate(2126, 12, 17);
    }
    void century() {
        QFETCH(QString, netTime);
        QFETCH(QDate, expected);
        const std::optional<QDateTime> value = DaytimeReply::readUtc(netTime, QDate(2026, 12, 18));
        QCOMPARE(value.has_value(), expected.isValid());
        if (value)
            QCOMPARE(value->date(), expected);
    }

    // H, the field after the leap digit L, in NIST's layout only.
    void healthDigit_data() {
        QTest::addColumn<QString>("netTime");
        QTest::addColumn<bool>("unhealthy");
        const QString line =
            QStringLiteral("\n61392 26-12-18 10:12:20 00 0 %1  50.0 UTC(NIST) * \n");
        QTest::newRow("healthy") << line.arg(QStringLiteral("0")) << false;
        QTest::newRow("off by up to 5 s") << line.arg(QStringLiteral("1")) << true;
        QTest::newRow("off by more") << line.arg(QStringLiteral("2")) << true;
        QTest::newRow("failing") << line.arg(QStringLiteral("4")) << true;
        QTest::newRow("leap digit set, healthy")
            << QStringLiteral("\n61392 26-12-18 10:12:20 00 1 0 123.4 UTC(NIST) *\n") << false;
        QTest::newRow("ends after the label")
            << QStringLiteral("61392 26-12-18 10:12:20 00 0 3 50.0 UTC(NIST)") << true;
        QTest::newRow("other label: not the layout")
            << QStringLiteral("\n61392 26-12-18 10:12:20 00 0 3  50.0 UTC(XYZ) * \n") << false;
        QTest::newRow("no health fields")
            << QStringLiteral("\n61392 26-12-18 10:12:20 UTC(NIST) *\n") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void healthDigit() {
        QFETCH(QString, netTime);
        QFETCH(bool, unhealthy);
        // False also covers text that is not recognised, the empty one included, so it does not
        // mean that a time can be read. readUtc still needs 24 characters: 7 before the date, 8
        // for it, 1 between and 8 for the time.
        QCOMPARE(DaytimeReply::saysUnhealthy(netTime), unhealthy);
        // An unhealthy server's time is not used; any other reply here is read as before.
        QCOMPARE(DaytimeReply::readUtc(netTime, QDate(2026, 12, 18)).has_value(),
                 !unhealthy && netTime.size() >= 24);
    }

    // The fields are read a character at a time: a blank is an ASCII blank and a digit an
    // ASCII digit, wherever they stand.
    void blanksAndDigitsAreAscii_data() {
        QTest::addColumn<QString>("netTime");
        QTest::addColumn<QDate>("date"); // invalid: unusable
        QTest::addColumn<bool>("unhealthy");
        const QString nist = QStringLiteral("%1 26-12-18 10:12:20 00 0 %2  50.0 UTC(NIST)%3");
        const auto line = [&](const QString& lead, const QString& health, const QString& tail) {
            return nist.arg(lead, health, tail);
        };
        // Day number and window give different centuries for 26-12-18, so the expected date tells
        // whether the number was read: 2126 if it was, 2026 if not.
        const QDate named(2126, 12, 18); // what day number 97916 names
        const QDate window(2026, 12, 18);
        QTest::newRow("day number led by a tab") << line("\t97916", "0", " *") << named << false;
        QTest::newRow("day number led by a carriage return")
            << line("\r97916", "0", " *") << named << false;
        QTest::newRow("day number led by a form feed")
            << line("\f97916", "0", " *") << named << false;
        QTest::newRow("day number led by a no-break space: no day number")
            << line(QChar(0xA0) + QStringLiteral("97916"), "0", " *") << window << false;
        QTest::newRow("day number led by a next-line control: no day number")
            << line(QChar(0x85) + QStringLiteral("97916"), "0", " *") << window << false;
        // U+0666 is a six, so with Unicode digits allowed the number would be 97916 and the year
        // 2126.
        QTest::newRow("an Arabic-Indic digit is no digit")
            << line(QStringLiteral("9791") + QChar(0x0666), "0", " *") << window << false;
        QTest::newRow("a fullwidth health digit is no digit")
            << line("\n97916", QString(QChar(0xFF11)), " *") << named << false;
        QTest::newRow("unhealthy, led by blanks of every kind")
            << line("\t\n\v\f\r 97916", "1", " *").mid(6).prepend(u"\t\n\v\f\r ") << QDate()
            << true;
        QTest::newRow("unhealthy, a tab after the label")
            << line("97916", "1", "\t*") << QDate() << true;
        QTest::newRow("unhealthy, the label runs on: not the layout")
            << line("97916", "1", "X") << named << false;
        // Thirty digits before the point are more than a 64-bit integer holds; the size of this
        // field must not hide the health digit.
        QTest::newRow("unhealthy, a long advance")
            << QStringLiteral(
                   "97916 26-12-18 10:12:20 00 0 1 123456789012345678901234567890.0 UTC(NIST)")
            << QDate() << true;
        // A lone high surrogate is not valid UTF-16. The text is then not taken for the layout and
        // its 1 is ignored, while the whole pair in the next row, U+1F570, leaves the 1 in force.
        QTest::newRow("unhealthy, then half a surrogate pair: not the layout")
            << line("97916", "1", QStringLiteral(" ") + QChar(0xD800)) << named << false;
        QTest::newRow("unhealthy, then a whole surrogate pair")
            << line("97916", "1", QStringLiteral(" ") + QChar(0xD83D) + QChar(0xDD70)) << QDate()
            << true;
        QTest::newRow("a one-digit month and day")
            << QStringLiteral("xxxxxx 27-1-8   10:12:20") << QDate(2027, 1, 8) << false;
        // Cut to eight characters the date would be a good 26-12-18; the extra 0 at index 15,
        // where a blank belongs, must spoil it.
        QTest::newRow("a three-digit day")
            << QStringLiteral("xxxxxx 26-12-180 10:12:20") << QDate() << false;
        QTest::newRow("a one-digit hour")
            << QStringLiteral("xxxxxx 26-12-18 9:12:20 ") << window << false;
        QTest::newRow("a one-digit minute")
            << QStringLiteral("xxxxxx 26-12-18 09:1:20 ") << QDate() << false;
    }
    void blanksAndDigitsAreAscii() {
        QFETCH(QString, netTime);
        QFETCH(QDate, date);
        QFETCH(bool, unhealthy);
        QCOMPARE(DaytimeReply::saysUnhealthy(netTime), unhealthy);
        const std::optional<QDateTime> value = DaytimeReply::readUtc(netTime, QDate(2026, 12, 18));
        QCOMPARE(value.has_value(), date.isValid());
        if (value)
            QCOMPARE(value->date(), date);
    }

    void printableShowsEveryByte_data() {
        QTest::addColumn<QString>("netTime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("control and Latin-1 bytes")
            << QStringLiteral("\n61117 26\x01-12\r\n\xe9")
            << QStringLiteral("\\x0a61117 26\\x01-12\\x0d\\x0a\\xe9");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\\\b");
        // The limit counts characters as shown. In the rows below, twelve NULs of four characters
        // fill the 48, and after 46 letters the four for a NUL would make 50, so it is left out
        // and 46 remain.
        QTest::newRow("long text cut") << QString(100, u'x') << QString(48, u'x');
        // Garbage before a good line is what the log shows, as far as there is room.
        QTest::newRow("3000 NULs before a good line")
            << QString(3000, QChar(0)) + QStringLiteral("\n61117 26-03-05 10:00:03 00 0 0 123.4 "
                                                        "UTC(NIST) * \n")
            << QStringLiteral("\\x00").repeated(12);
        // A character is shown whole or not at all: no \x cut in two at the end.
        QTest::newRow("no shown byte cut in two")
            << QString(46, u'x') + QChar(0) << QString(46, u'x');
        QTest::newRow("empty") << QString() << QString();
    }
    // What the log keeps of a reply: printable ASCII as it came, every other byte as \xHH,
    // at most 48 characters in all.
    void printableShowsEveryByte() {
        QFETCH(QString, netTime);
        QFETCH(QString, shown);
        QCOMPARE(DaytimeReply::printable(netTime), shown);
    }

    void secondsFromNow_data() {
        QTest::addColumn<double>("timeOfDay");
        QTest::addColumn<int>("expected");
        QTest::newRow("100.4") << 100.4 << 105;
        // The time is rounded before the 5 is added: 100.5 goes to the even 100 and gives 105,
        // while 105.5 rounded afterwards would give 106.
        QTest::newRow("100.5 half to even") << 100.5 << 105;
        QTest::newRow("101.5 half to even") << 101.5 << 107;
        QTest::newRow("5.6 before midnight") << 86400 - 5.6 << 86399;
        // 86394.6 rounds to 86395, and with 5 added makes 86400, which wraps to 0; 86394.4 in the
        // row above ends at 86399.
        QTest::newRow("5.4 before midnight") << 86400 - 5.4 << 0;
        QTest::newRow("0.3 before midnight") << 86400 - 0.3 << 5;
        QTest::newRow("midnight") << 0.0 << 5;
    }
    void secondsFromNow() {
        QFETCH(double, timeOfDay);
        QFETCH(int, expected);
        QCOMPARE(secondsFromTimeOfDay(timeOfDay, 5), expected);
    }

    // Entries count from 1. With ten servers the rows fit one plus the whole part of ten times the
    // draw: 0.55 gives 5.5 and so entry 6.
    void serverDraws_data() {
        QTest::addColumn<float>("draw");
        QTest::addColumn<int>("entry");
        QTest::newRow("zero") << 0.0f << 1;
        // Ten times this draw must not round up to 10, which would ask for an entry 11.
        QTest::newRow("largest below one") << std::nextafter(1.0f, 0.0f) << 10;
        QTest::newRow("0.1") << 0.1f << 2;
        QTest::newRow("just below 0.1") << std::nextafter(0.1f, 0.0f) << 1;
        QTest::newRow("0.55") << 0.55f << 6;
    }
    void serverDraws() {
        QFETCH(float, draw);
        QFETCH(int, entry);
        QCOMPARE(ServerTable::entryForDraw(draw, 10), entry);
    }

    void builtInTableHasTenDistinctAddresses() {
        const QList<ServerAddress> table = ServerTable::builtIn();
        QCOMPARE(table.size(), 10);
        QSet<QString> hosts;
        for (const ServerAddress& server : table) {
            hosts.insert(server.host);
            QCOMPARE(server.port, quint16(13));
            QCOMPARE(server.host.split(u'.').size(), 4);
        }
        QCOMPARE(hosts.size(), 10);
    }

    void parseServer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        // In the rows that do not parse, host and port are fillers that parseServer does not
        // fetch.
        QTest::addColumn<int>("port");
        QTest::newRow("address") << "127.0.0.1" << true << "127.0.0.1" << 13;
        QTest::newRow("address and port") << "127.0.0.1:1313" << true << "127.0.0.1" << 1313;
        QTest::newRow("name") << "time.example" << true << "time.example" << 13;
        QTest::newRow("v6") << "[::1]:99" << true << "::1" << 99;
        QTest::newRow("v6 no port") << "[::1]" << true << "::1" << 13;
        // Without brackets the colons of the address cannot be told from the one before a port, so
        // it is refused.
        QTest::newRow("bare v6") << "::1" << false << "" << 0;
        QTest::newRow("port 0") << "host:0" << false << "" << 0;
        QTest::newRow("port too big") << "host:65536" << false << "" << 0;
        QTest::newRow("empty port") << "host:" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("junk after bracket") << "[::1]x" << false << "" << 0;
    }
    void parseServer() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<ServerAddress> server = ServerTable::parseServer(text);
        QCOMPARE(server.has_value(), valid);
        if (server) {
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(server->host, host);
            QCOMPARE(int(server->port), port);
        }
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it. No GUI
// application is created, so the tests need no display.
QTEST_GUILESS_MAIN(TestDaytimeReply)
#include "tst_daytimereply.moc"
