/*
 * Builds a set of glibc locales in a temporary folder, then asks GlibcLocale for names, time
 * texts, separators and character sets and compares the answers with fixed expectations.
 * initTestCase has to come first: it runs localedef and sets LOCPATH, which the later locale
 * lookups depend on. Most tests are table-driven: a _data slot fills rows, and the slot of the
 * same name constructs a locale from the row and queries it. The time format rules are also tested
 * directly on format strings, through static functions that need no locale. State shared between
 * tests is the locale folder and the process environment.
 */
#include "platform/linux/GlibcLocale.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The locales are compiled with localedef into a folder of our own that LOCPATH points at, so
// the test needs no locale installed on the machine.
using namespace quellmoor::platform;

namespace {
// Decodes the bytes as UTF-8, so a comparison through q also checks that GlibcLocale returns UTF-8
// whatever character set the locale itself uses. An empty string compares equal to QString().
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// Qt Test finds the tests through the private slots: initTestCase runs once before the others, and
// cleanup runs after each test function and each data row.
class GlibcLocaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Qt Test pairs the two slots by the _data suffix and runs dayNames once for each row, so a
    // test and its table must be renamed together. A column's name and type must also match the
    // QFETCH that reads it.
    void dayNames_data();
    void dayNames();
    void monthNames_data();
    void monthNames();
    void namesOutOfRange();
    void timeSeparator_data();
    void timeSeparator();
    void longTimeText_data();
    void longTimeText();
    void timeOfDayFormat_data();
    void timeOfDayFormat();
    void characterSet_data();
    void characterSet();
    void decimalSeparators_data();
    void decimalSeparators();
    void controlCharactersAreShownVisibly_data();
    void controlCharactersAreShownVisibly();
    void uninstalledLocaleFailsEveryQuery();
    void environmentChoosesTheLocale();
    void eachLocaleKeepsItsOwnTimeFormat();

private:
    // Held as a member because LOCPATH refers to this folder for the whole run, and QTemporaryDir
    // deletes the folder when it is destroyed.
    QTemporaryDir locales_;
};

void GlibcLocaleTest::initTestCase() {
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    // A skip inside initTestCase skips the remaining test functions as well, so a machine without
    // localedef reports a skip rather than failures.
    if (localedef.isEmpty())
        QSKIP("localedef is not installed");
    QVERIFY(locales_.isValid());
    // Each entry is a locale source and a character set. Joined with a dot they give the names the
    // rows use, such as de_DE.ISO-8859-1, so a new row for another locale or set needs an entry
    // here. de_DE is built in two sets to compare the same texts across encodings.
    const QList<QStringList> wanted{
        {QStringLiteral("en_US"), QStringLiteral("UTF-8")},
        {QStringLiteral("de_DE"), QStringLiteral("UTF-8")},
        {QStringLiteral("de_DE"), QStringLiteral("ISO-8859-1")},
        {QStringLiteral("fi_FI"), QStringLiteral("UTF-8")},
        {QStringLiteral("en_IN"), QStringLiteral("UTF-8")},
        {QStringLiteral("nb_NO"), QStringLiteral("UTF-8")},
        {QStringLiteral("ja_JP"), QStringLiteral("EUC-JP")},
        {QStringLiteral("vi_VN"), QStringLiteral("TCVN5712-1")},
    };
    // Keeps every started process alive until it is waited for below. QProcess can be neither
    // copied nor moved, so the growing vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> builds;
    auto build = [&](const QString& source, const QString& name, const QString& charset) {
        auto& process = builds.emplace_back(std::make_unique<QProcess>());
        // Puts localedef's error output into the same stream as its normal output, so the readAll
        // in the failure message below includes both.
        process->setProcessChannelMode(QProcess::MergedChannels);
        // start returns without waiting, so the ten builds run side by side. The output argument
        // contains slashes, which makes localedef write a folder at that path instead of adding
        // the locale to the system's archive.
        process->start(localedef, {QStringLiteral("-i"), source, QStringLiteral("-f"), charset,
                                   locales_.filePath(name + u'.' + charset)});
    };
    for (const QStringList& locale : wanted)
        build(locale[0], locale[0], locale[1]);
    // Our own source: names and separators that hold control characters.
    const QString controlSource = qEnvironmentVariable("QUELLMOOR_CONTROL_LOCALE");
    // An unset variable gives an empty path, which does not exist, so the run stops here rather
    // than failing later in the control character rows.
    QVERIFY(QFile::exists(controlSource));
    for (const char* charset : {"UTF-8", "ISO-8859-1"})
        build(controlSource, QStringLiteral("zz_ZZ"), QLatin1StringView(charset));
    // Each process gets up to 120 seconds from the moment its turn to be waited for comes.
    for (auto& process : builds) {
        QVERIFY(process->waitForFinished(120000));
        // localedef exits with 1 when it wrote the locale but gave warnings, so a warning fails
        // the setup too, with its text as the message.
        QVERIFY2(process->exitCode() == 0, process->readAll().constData());
    }
    // glibc reads LOCPATH when it loads a locale, so this must be set before the first GlibcLocale
    // that uses one of the built names.
    qputenv("LOCPATH", QFile::encodeName(locales_.path()));
}

// Also runs after a failed test, so an LC_ALL set by environmentChoosesTheLocale cannot reach the
// next test. The variable is removed, not put back to the value the process started with.
void GlibcLocaleTest::cleanup() {
    qunsetenv("LC_ALL");
}

// Days count from 1 for Monday to 7 for Sunday, while glibc's own list starts with Sunday at
// DAY_1. The Sunday rows catch a missing wrap: 7 must give the first name of that list and 1 the
// second.
void GlibcLocaleTest::dayNames_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("dayOfWeek");
    QTest::addColumn<QString>("name");
    QTest::newRow("en Monday") << QByteArray("en_US.UTF-8") << 1 << QStringLiteral("Monday");
    QTest::newRow("en Thursday") << QByteArray("en_US.UTF-8") << 4 << QStringLiteral("Thursday");
    QTest::newRow("en Sunday") << QByteArray("en_US.UTF-8") << 7 << QStringLiteral("Sunday");
    QTest::newRow("de Monday") << QByteArray("de_DE.UTF-8") << 1 << QStringLiteral("Montag");
    QTest::newRow("de Saturday") << QByteArray("de_DE.UTF-8") << 6 << QStringLiteral("Samstag");
    QTest::newRow("de Sunday") << QByteArray("de_DE.UTF-8") << 7 << QStringLiteral("Sonntag");
    QTest::newRow("nb Saturday") << QByteArray("nb_NO.UTF-8") << 6 << QStringLiteral("lørdag");
    QTest::newRow("C Sunday") << QByteArray("C") << 7 << QStringLiteral("Sunday");
    // The converter of this set holds each letter back until it knows no accent follows.
    QTest::newRow("vi Monday, TCVN")
        << QByteArray("vi_VN.TCVN5712-1") << 1 << QString::fromUtf8("Thứ hai");
    // The name ends in a letter, which the converter still holds when the input runs out. Unless
    // the conversion is finished off explicitly, the last t is lost and "Chủ nhậ" comes back.
    QTest::newRow("vi Sunday, TCVN")
        << QByteArray("vi_VN.TCVN5712-1") << 7 << QString::fromUtf8("Chủ nhật");
}

void GlibcLocaleTest::dayNames() {
    QFETCH(QByteArray, locale);
    QFETCH(int, dayOfWeek);
    QFETCH(QString, name);
    QCOMPARE(q(GlibcLocale(locale.toStdString()).dayName(dayOfWeek)), name);
}

void GlibcLocaleTest::monthNames_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("name");
    QTest::newRow("en January") << QByteArray("en_US.UTF-8") << 1 << QStringLiteral("January");
    QTest::newRow("en December") << QByteArray("en_US.UTF-8") << 12 << QStringLiteral("December");
    QTest::newRow("de March") << QByteArray("de_DE.UTF-8") << 3 << QStringLiteral("März");
    // This locale stores ä as the single byte E4, which is not valid UTF-8 before an r. The row
    // passes only if the name is converted from the locale's set.
    QTest::newRow("de March, Latin-1 locale")
        << QByteArray("de_DE.ISO-8859-1") << 3 << QStringLiteral("März");
    QTest::newRow("fi June") << QByteArray("fi_FI.UTF-8") << 6 << QStringLiteral("kesäkuu");
}

void GlibcLocaleTest::monthNames() {
    QFETCH(QByteArray, locale);
    QFETCH(int, month);
    QFETCH(QString, name);
    QCOMPARE(q(GlibcLocale(locale.toStdString()).monthName(month)), name);
}

// Tests the numbers just outside both ranges, 1 to 7 and 1 to 12: they must give an empty text,
// not a neighbouring entry of glibc's list.
void GlibcLocaleTest::namesOutOfRange() {
    const GlibcLocale locale("en_US.UTF-8");
    QCOMPARE(q(locale.dayName(0)), QString());
    QCOMPARE(q(locale.dayName(8)), QString());
    QCOMPARE(q(locale.monthName(0)), QString());
    QCOMPARE(q(locale.monthName(13)), QString());
}

// Row names quote the time format behind the answer. The expected text is what stands between the
// fields, so for "kl. %H.%M %z" neither the leading word nor the zone counts. Where words follow
// the fields, as in ja_JP, the answer is a plain colon.
void GlibcLocaleTest::timeSeparator_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("separator");
    QTest::newRow("en_US, %r") << QByteArray("en_US.UTF-8") << QStringLiteral(":");
    QTest::newRow("de_DE, %T") << QByteArray("de_DE.UTF-8") << QStringLiteral(":");
    QTest::newRow("fi_FI, %H.%M.%S") << QByteArray("fi_FI.UTF-8") << QStringLiteral(".");
    QTest::newRow("nb_NO, kl. %H.%M %z") << QByteArray("nb_NO.UTF-8") << QStringLiteral(".");
    QTest::newRow("C") << QByteArray("C") << QStringLiteral(":");
    QTest::newRow("ja_JP, a word after each field")
        << QByteArray("ja_JP.EUC-JP") << QStringLiteral(":");
}

void GlibcLocaleTest::timeSeparator() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, separator);
    QCOMPARE(q(GlibcLocale(locale.toStdString()).timeSeparator()), separator);
}

void GlibcLocaleTest::longTimeText_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("text");
    QTest::newRow("en afternoon") << QByteArray("en_US.UTF-8") << 14 << 5 << 9
                                  << QStringLiteral("02:05:09 PM");
    // Hour 0 reads as 12 on a twelve-hour clock, so midnight must not come out as 00 AM.
    QTest::newRow("en midnight") << QByteArray("en_US.UTF-8") << 0 << 0 << 7
                                 << QStringLiteral("12:00:07 AM");
    QTest::newRow("de") << QByteArray("de_DE.UTF-8") << 14 << 5 << 9 << QStringLiteral("14:05:09");
    QTest::newRow("fi") << QByteArray("fi_FI.UTF-8") << 9 << 5 << 9 << QStringLiteral("09.05.09");
    QTest::newRow("en_IN, zone dropped")
        << QByteArray("en_IN.UTF-8") << 23 << 59 << 59 << QStringLiteral("11:59:59 PM");
    // The locale's format, "kl. %H.%M %z", has no seconds. They are added with the dot already
    // used between hour and minute, and the zone goes along with the space before it.
    QTest::newRow("nb_NO, zone dropped, seconds added")
        << QByteArray("nb_NO.UTF-8") << 14 << 5 << 9 << QStringLiteral("kl. 14.05.09");
    QTest::newRow("C") << QByteArray("C") << 14 << 5 << 9 << QStringLiteral("14:05:09");
    // The words after the fields stay in the full text, although timeSeparator answers with a
    // colon for this same locale.
    QTest::newRow("ja_JP, EUC-JP")
        << QByteArray("ja_JP.EUC-JP") << 14 << 5 << 9 << QString::fromUtf8("14時05分09秒");
    // From here on, times outside 00:00:00 to 23:59:59 must give an empty text instead of being
    // wrapped or normalised, so 24:00:00 does not turn into midnight.
    QTest::newRow("no time") << QByteArray("C") << -1 << -1 << -1 << QString();
    QTest::newRow("hour 24") << QByteArray("C") << 24 << 0 << 0 << QString();
    QTest::newRow("minute 60") << QByteArray("C") << 12 << 60 << 0 << QString();
    // The C library's struct tm allows 60 for a leap second, so this value has to be refused
    // explicitly.
    QTest::newRow("second 60") << QByteArray("C") << 12 << 0 << 60 << QString();
    QTest::newRow("negative minute") << QByteArray("C") << 12 << -1 << 0 << QString();
    QTest::newRow("last second of the day")
        << QByteArray("C") << 23 << 59 << 59 << QStringLiteral("23:59:59");
}

void GlibcLocaleTest::longTimeText() {
    QFETCH(QByteArray, locale);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(QString, text);
    QCOMPARE(q(GlibcLocale(locale.toStdString()).longTimeText(hour, minute, second)), text);
}

// The first two columns are the input, and format is the expected result. separator is the text
// between hour and minute; fieldSeparator is that same text only when it also stands between
// minute and second, and is empty otherwise.
void GlibcLocaleTest::timeOfDayFormat_data() {
    QTest::addColumn<QByteArray>("timeFormat");
    QTest::addColumn<QByteArray>("amPmFormat");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("fieldSeparator");
    QTest::newRow("%r") << QByteArray("%r") << QByteArray("%I:%M:%S %p")
                        << QByteArray("%I:%M:%S %p") << QByteArray(":") << QByteArray(":");
    // With no twelve-hour format from the locale, %r falls back to %I:%M:%S %p.
    QTest::newRow("%r without its own format")
        << QByteArray("%r") << QByteArray() << QByteArray("%I:%M:%S %p") << QByteArray(":")
        << QByteArray(":");
    QTest::newRow("%T") << QByteArray("%T") << QByteArray() << QByteArray("%H:%M:%S")
                        << QByteArray(":") << QByteArray(":");
    QTest::newRow("%R gets seconds") << QByteArray("%R") << QByteArray() << QByteArray("%H:%M:%S")
                                     << QByteArray(":") << QByteArray(":");
    // Dropping the zone must also drop the space that set it apart, whether the zone stands last,
    // as here, or first, as in the next row.
    QTest::newRow("zone after") << QByteArray("%I:%M:%S %p %Z") << QByteArray()
                                << QByteArray("%I:%M:%S %p") << QByteArray(":") << QByteArray(":");
    QTest::newRow("zone before") << QByteArray("%Z %I:%M:%S %p") << QByteArray()
                                 << QByteArray("%I:%M:%S %p") << QByteArray(":") << QByteArray(":");
    QTest::newRow("numeric zone, no seconds")
        << QByteArray("kl. %H.%M %z") << QByteArray() << QByteArray("kl. %H.%M.%S")
        << QByteArray(".") << QByteArray(".");
    // The added seconds field takes over the O modifier of the others, so all three fields use the
    // locale's alternative digits.
    QTest::newRow("alternative digits")
        << QByteArray("%OH:%OM") << QByteArray() << QByteArray("%OH:%OM:%OS") << QByteArray(":")
        << QByteArray(":");
    // A flag between the percent sign and the letter must not hide the hour: if %-l went
    // unrecognised, the format would count as having no hour and be replaced by the default.
    QTest::newRow("flags on the hour")
        << QByteArray("%-l.%M.%S %p") << QByteArray() << QByteArray("%-l.%M.%S %p")
        << QByteArray(".") << QByteArray(".");
    QTest::newRow("words between")
        << QByteArray("%H时%M分%S秒") << QByteArray() << QByteArray("%H时%M分%S秒")
        << QByteArray("时") << QByteArray();
    QTest::newRow("words between, Korean")
        << QByteArray("%H시 %M분 %S초") << QByteArray() << QByteArray("%H시 %M분 %S초")
        << QByteArray("시 ") << QByteArray();
    // The colon and the dot differ, so separator is the first of them and fieldSeparator is empty.
    QTest::newRow("two separators") << QByteArray("%H:%M.%S") << QByteArray()
                                    << QByteArray("%H:%M.%S") << QByteArray(":") << QByteArray();
    // %% is an escaped percent sign, not a field, so it passes through unchanged, even after the
    // seconds.
    QTest::newRow("literal percent kept")
        << QByteArray("%H:%M:%S %%") << QByteArray() << QByteArray("%H:%M:%S %%") << QByteArray(":")
        << QByteArray(":");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray("%H:%M:%S")
                           << QByteArray(":") << QByteArray(":");
    // A format without an hour cannot show a time of day, so the default replaces it whole and the
    // %p is not kept.
    QTest::newRow("no hour at all") << QByteArray("%p") << QByteArray() << QByteArray("%H:%M:%S")
                                    << QByteArray(":") << QByteArray(":");
}

void GlibcLocaleTest::timeOfDayFormat() {
    QFETCH(QByteArray, timeFormat);
    QFETCH(QByteArray, amPmFormat);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, fieldSeparator);
    // The separators are read from the finished format, not from the input: %T has no visible
    // colon until it is expanded to %H:%M:%S.
    const std::string result =
        GlibcLocale::timeOfDayFormat(timeFormat.toStdString(), amPmFormat.toStdString());
    QCOMPARE(QByteArray::fromStdString(result), format);
    QCOMPARE(QByteArray::fromStdString(GlibcLocale::separatorOf(result)), separator);
    QCOMPARE(QByteArray::fromStdString(GlibcLocale::fieldSeparatorOf(result)), fieldSeparator);
}

void GlibcLocaleTest::characterSet_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("set");
    QTest::newRow("en_US.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("UTF-8");
    QTest::newRow("de_DE, Latin-1") << QByteArray("de_DE.ISO-8859-1") << QByteArray("ISO-8859-1");
    // glibc reports ASCII under the name of its standard, so code that compares the result with
    // "ASCII" would not match.
    QTest::newRow("C is ASCII") << QByteArray("C") << QByteArray("ANSI_X3.4-1968");
}

// The name the log's text is encoded by.
void GlibcLocaleTest::characterSet() {
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, set);
    QCOMPARE(QByteArray::fromStdString(GlibcLocale(locale.toStdString()).characterSet()), set);
}

void GlibcLocaleTest::decimalSeparators_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("monetary");
    QTest::addColumn<QString>("numeric");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "."
                           << ".";
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << ","
                           << ",";
    QTest::newRow("de_DE, Latin-1") << QByteArray("de_DE.ISO-8859-1") << ","
                                    << ",";
    QTest::newRow("ja_JP, EUC-JP") << QByteArray("ja_JP.EUC-JP") << "."
                                   << ".";
    // The C locale defines no monetary separator. That gives an empty text inside a filled result,
    // which differs from the missing result of a locale that is not installed.
    QTest::newRow("C, no monetary one") << QByteArray("C") << ""
                                        << ".";
    QTest::newRow("POSIX, no monetary one") << QByteArray("POSIX") << ""
                                            << ".";
    QTest::newRow("C.UTF-8, no monetary one") << QByteArray("C.UTF-8") << ""
                                              << ".";
}

void GlibcLocaleTest::decimalSeparators() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, monetary);
    QFETCH(QString, numeric);
    const std::optional<LocaleInfo::DecimalSeparators> separators =
        GlibcLocale(locale.toStdString()).decimalSeparators();
    // Must come before the accesses below: on failure QVERIFY leaves the function, and reading
    // through an empty optional is undefined.
    QVERIFY(separators.has_value());
    QCOMPARE(q(separators->monetary), monetary);
    QCOMPARE(q(separators->numeric), numeric);
}

void GlibcLocaleTest::controlCharactersAreShownVisibly_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shown");
    // Both encodings of the locale must show the same texts, so the escapes stand for characters,
    // not for the bytes that store them. U+0085, for example, is one byte in ISO-8859-1 but C2 85
    // in UTF-8, and shows as \x85 in both.
    for (const char* locale : {"zz_ZZ.UTF-8", "zz_ZZ.ISO-8859-1"}) {
        auto row = [&](const char* query, const QString& shown) {
            QTest::addRow("%s, %s", locale, query) << QByteArray(locale) << query << shown;
        };
        row("day 1", QStringLiteral("Mon\\x1b[2Jday"));
        // Doubling the backslash keeps the output unambiguous: a name that really contains the
        // four characters \x0a can still be told from one with an escaped line feed.
        row("day 2", QStringLiteral("Tue\\\\day"));
        row("day 4", QStringLiteral("Thu\\x0aday"));
        row("day 5", QStringLiteral("Fri\\x85day"));
        row("day 7", QStringLiteral("Sun\\x0d\\x0aday"));
        row("month 1", QStringLiteral("Jan\\x0auary"));
        // Only control characters and backslashes are escaped, so the ä stays as it is. In the
        // literal, the r ends the hex escape \xa4 because it is not a hex digit.
        row("month 3", QString::fromUtf8("M\xc3\xa4r\\x1bch"));
        row("month 4", QStringLiteral("Apr\\x85il"));
        row("separator", QStringLiteral("\\x0d\\x0a\\x1b"));
        // An escape has exactly two digits, so \x1b05 reads as the escape character followed by
        // the minute 05.
        row("long time", QStringLiteral("14\\x0d\\x0a\\x1b05\\x0d\\x0a\\x1b09"));
        row("monetary", QStringLiteral("\\x0d"));
        row("numeric", QStringLiteral("\\x1b"));
    }
}

// A locale's texts come from outside the program like a server's reply: a control character
// in them would end a log line early, act on a terminal or break a label, so each shows as
// \xHH, and a backslash as \\.
void GlibcLocaleTest::controlCharactersAreShownVisibly() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, query);
    QFETCH(QString, shown);
    const GlibcLocale info(locale.toStdString());
    // Checked first because the monetary and numeric branches read decimalSeparators without
    // testing that it has a value.
    QVERIFY(info.isValid());
    // Only the day and month queries carry a number as their second word; the others are compared
    // whole, because "long time" would split as well. The last branch takes whatever is left, so a
    // mistyped query in the table would be compared with the numeric separator.
    const QStringList words = query.split(u' ');
    QString text;
    if (words[0] == u"day")
        text = q(info.dayName(words[1].toInt()));
    else if (words[0] == u"month")
        text = q(info.monthName(words[1].toInt()));
    else if (query == u"separator")
        text = q(info.timeSeparator());
    else if (query == u"long time")
        text = q(info.longTimeText(14, 5, 9));
    else if (query == u"monetary")
        text = q(info.decimalSeparators()->monetary);
    else
        text = q(info.decimalSeparators()->numeric);
    QCOMPARE(text, shown);
}

// Failure looks different from query to query: names and the long time are empty, the decimal
// separators have no value, and the time separator is still a usable colon.
void GlibcLocaleTest::uninstalledLocaleFailsEveryQuery() {
    const GlibcLocale info("xx_YY.UTF-8");
    QVERIFY(!info.isValid());
    QCOMPARE(q(info.dayName(1)), QString());
    QCOMPARE(q(info.monthName(1)), QString());
    QCOMPARE(q(info.longTimeText(12, 0, 0)), QString());
    QCOMPARE(q(info.timeSeparator()), QStringLiteral(":"));
    QVERIFY(!info.decimalSeparators().has_value());
}

void GlibcLocaleTest::environmentChoosesTheLocale() {
    qputenv("LC_ALL", "de_DE.UTF-8");
    const GlibcLocale german;
    QCOMPARE(q(german.monthName(3)), QStringLiteral("März"));
    QCOMPARE(q(german.decimalSeparators()->monetary), QStringLiteral(","));

    // Each category as the environment names it.
    qputenv("LC_ALL", "");
    // An empty LC_ALL counts as unset, so the variables of the single categories take effect.
    // Giving the two categories different locales shows that each is looked up on its own: C has
    // no monetary separator, while German has a comma for numbers.
    qputenv("LC_MONETARY", "C");
    qputenv("LC_NUMERIC", "de_DE.UTF-8");
    const GlibcLocale mixed;
    // The variables go before the comparisons because a failed QCOMPARE leaves the function and
    // cleanup removes only LC_ALL. It also means that mixed must answer from what it took from the
    // environment when it was constructed.
    qunsetenv("LC_MONETARY");
    qunsetenv("LC_NUMERIC");
    QCOMPARE(q(mixed.decimalSeparators()->monetary), QString());
    QCOMPARE(q(mixed.decimalSeparators()->numeric), QStringLiteral(","));

    // An unknown locale named by the environment still gives a valid object with English names,
    // whereas the same name passed to the constructor gives an invalid one.
    qputenv("LC_ALL", "xx_YY.UTF-8");
    const GlibcLocale fallback;
    QVERIFY(fallback.isValid());
    QCOMPARE(q(fallback.dayName(1)), QStringLiteral("Monday"));
}

// The time format is worked out once per locale and kept; two locales side by side must not
// share what one of them worked out.
void GlibcLocaleTest::eachLocaleKeepsItsOwnTimeFormat() {
    const GlibcLocale finnish("fi_FI.UTF-8");
    const GlibcLocale english("en_US.UTF-8");
    // The first round makes each locale work out its format, and the second reads what was kept.
    // Alternating the two objects would expose a shared store, for instance by giving the English
    // locale the Finnish dot.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(q(finnish.timeSeparator()), QStringLiteral("."));
        QCOMPARE(q(english.timeSeparator()), QStringLiteral(":"));
        QCOMPARE(q(finnish.longTimeText(9, 5, 9)), QStringLiteral("09.05.09"));
        QCOMPARE(q(english.longTimeText(14, 5, 9)), QStringLiteral("02:05:09 PM"));
    }
}

// Creates a QCoreApplication without a GUI, so the test runs on machines that have no display.
QTEST_GUILESS_MAIN(GlibcLocaleTest)
#include "tst_glibclocale.moc"
