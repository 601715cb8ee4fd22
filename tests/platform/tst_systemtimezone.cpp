/*
 * Checks the standard-time name found for a time zone, both for the system's zone, chosen here
 * through TZ, and for a QTimeZone passed in. Most rows pair a zone with the name expected; in the
 * last test they pair it with a language, and Qt's own look-up supplies the expectation. TZ and
 * the default locale belong to the whole process: cleanup() unsets the first after each row, and
 * the last test puts back the second itself.
 */
#include "platform/linux/SystemTimeZone.h"

#include <QtTest>

// Runs with LC_ALL=C so that the zone names come in English.
using namespace quellmoor::platform;

class SystemTimeZoneTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void standardNameOfTheSystemZone_data();
    void standardNameOfTheSystemZone();
    void standardNameAlsoInSummer_data();
    void standardNameAlsoInSummer();
    void zoneWithoutLongNameFallsBack_data();
    void zoneWithoutLongNameFallsBack();
    void followsAChangeOfZone();
    void sameNameAsQtsOwnLookUp_data();
    void sameNameAsQtsOwnLookUp();
};

void SystemTimeZoneTest::cleanup() {
    qunsetenv("TZ");
}

void SystemTimeZoneTest::standardNameOfTheSystemZone_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("name");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin")
                            << QStringLiteral("Central European Standard Time");
    QTest::newRow("New York") << QByteArray("America/New_York")
                              << QStringLiteral("Eastern Standard Time");
    QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << QStringLiteral("India Standard Time");
    QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("UTC");
    // A zone that does not exist gives an empty name and does not pass for UTC.
    QTest::newRow("unknown zone") << QByteArray("Nowhere/Atlantis") << QString();
}

void SystemTimeZoneTest::standardNameOfTheSystemZone() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, name);
    qputenv("TZ", tz);
    // Each row asks a new object; followsAChangeOfZone() is the test that keeps one across a
    // change.
    QCOMPARE(QString::fromStdString(SystemTimeZone().standardNameRecord()), name);
}

void SystemTimeZoneTest::standardNameAlsoInSummer_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("name");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin")
                            << QStringLiteral("Central European Standard Time");
    QTest::newRow("New York") << QByteArray("America/New_York")
                              << QStringLiteral("Eastern Standard Time");
    QTest::newRow("Sydney") << QByteArray("Australia/Sydney")
                            << QStringLiteral("Australian Eastern Standard Time");
}

void SystemTimeZoneTest::standardNameAlsoInSummer() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, name);
    const QTimeZone timeZone(zone);
    // Berlin and New York have summer time in July, Sydney in January, so the two dates catch each
    // zone both in and out of it. The name must not change between them.
    for (const QDate date : {QDate(2026, 1, 15), QDate(2026, 7, 15)}) {
        const QDateTime moment(date, QTime(12, 0), Qt::UTC);
        QCOMPARE(SystemTimeZone::standardNameOf(timeZone, moment), name);
    }
}

void SystemTimeZoneTest::zoneWithoutLongNameFallsBack_data() {
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<QString>("name");
    QTest::newRow("abbreviation") << QStringLiteral("QMT") << QStringLiteral("QMT");
    // With no long name and no abbreviation, the id is all that is left to show.
    QTest::newRow("neither: the zone's id") << QString() << QStringLiteral("Quellmoor/Test");
}

void SystemTimeZoneTest::zoneWithoutLongNameFallsBack() {
    QFETCH(QString, abbreviation);
    QFETCH(QString, name);
    // A zone of our own, 5400 s or 1 h 30 min ahead of UTC, whose long name is empty. QTimeZone
    // takes no custom zone under an id the system already knows, hence the invented one and the
    // check that follows.
    const QTimeZone zone(QByteArray("Quellmoor/Test"), 5400, QString(), abbreviation);
    QVERIFY(zone.isValid());
    QCOMPARE(SystemTimeZone::standardNameOf(zone, QDateTime::currentDateTimeUtc()), name);
}

// The name is remembered between connections, but a new system zone is read afresh.
void SystemTimeZoneTest::followsAChangeOfZone() {
    // One object for both readings: with a new one each time, a name wrongly remembered could not
    // show.
    const SystemTimeZone timeZone;
    qputenv("TZ", "Europe/Berlin");
    QCOMPARE(QString::fromStdString(timeZone.standardNameRecord()),
             QStringLiteral("Central European Standard Time"));
    qputenv("TZ", "America/New_York");
    QCOMPARE(QString::fromStdString(timeZone.standardNameRecord()),
             QStringLiteral("Eastern Standard Time"));
}

void SystemTimeZoneTest::sameNameAsQtsOwnLookUp_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("language");
    // 11 zones in 3 languages make 33 rows. Beside ordinary zones there are aliases, a bare offset
    // from UTC, and offsets that are not whole hours.
    for (const char* zone :
         {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "Etc/UTC", "UTC", "UTC+05:30", "GMT",
          "EST5EDT", "Australia/Lord_Howe", "America/Ciudad_Juarez", "Asia/Kathmandu"}) {
        for (const char* language : {"C", "de_DE", "ja_JP"})
            QTest::addRow("%s, %s", zone, language)
                << QByteArray(zone) << QString::fromLatin1(language);
    }
}

// The name comes from ICU by a shorter way than Qt's own; it must be the same name, in the
// user's language, with the same fall-backs.
void SystemTimeZoneTest::sameNameAsQtsOwnLookUp() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, language);
    // Holds the default locale of this moment, to be put back below.
    const QLocale previous;
    QLocale::setDefault(QLocale(language));
    const QTimeZone timeZone(zone);
    QVERIFY(timeZone.isValid());
    const QDateTime when(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC);
    QString expected = timeZone.displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    // Where Qt has no long name, the abbreviation steps in, taken in January: New York then has
    // EST, while on the July date passed as "when" it would be EDT.
    if (expected.isEmpty())
        expected = timeZone.abbreviation(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    const QString name = SystemTimeZone::standardNameOf(timeZone, when);
    // Put back before the name is checked, as a failing check returns at once and would skip this
    // line.
    QLocale::setDefault(previous);
    // Two empty names would compare equal, so that case is ruled out first.
    QVERIFY(!name.isEmpty());
    QCOMPARE(name, expected);
}

QTEST_GUILESS_MAIN(SystemTimeZoneTest)
#include "tst_systemtimezone.moc"
