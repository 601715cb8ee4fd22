/*
 * Checks how control characters, backslashes and, on request, everything beyond ASCII are turned
 * into visible escapes. Each table row gives a text, a Keep mode and the expected result. One test
 * body runs the row through both overloads, first as a QString and then as UTF-8 bytes, so a new
 * row covers both and the two can't drift apart.
 */
#include "platform/VisibleText.h"

#include <QTest>

using namespace quellmoor::platform;

using VisibleText::Keep;

Q_DECLARE_METATYPE(Keep)

class TestVisibleText : public QObject {
    Q_OBJECT
private slots:
    void visible_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Keep>("keep");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain words")
            << "Permission denied" << Keep::Printable << "Permission denied";
        QTest::newRow("a forged log line") << "denied\r\n    Sync Complete" << Keep::Printable
                                           << "denied\\x0d\\x0a    Sync Complete";
        QTest::newRow("terminal escape")
            << "\x1b[2J\x1b]0;title\a" << Keep::Printable << "\\x1b[2J\\x1b]0;title\\x07";
        // The NUL sits in mid-text: a conversion that stopped at it would lose the c and the DEL
        // behind it.
        QTest::newRow("tab, NUL and DEL")
            << QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\x7f") << Keep::Printable
            << "a\\x09b\\x00c\\x7f";
        QTest::newRow("C1 controls")
            << QStringLiteral("\u0085\u009b") << Keep::Printable << "\\x85\\x9b";
        // A backslash that came is told apart from one that shows a control character.
        QTest::newRow("backslash") << "C:\\x1b" << Keep::Printable << "C:\\\\x1b";
        QTest::newRow("letters of any script stay")
            << QStringLiteral("refusé, €, 时间") << Keep::Printable
            << QStringLiteral("refusé, €, 时间");
        QTest::newRow("bytes: beyond ASCII as bytes")
            << QStringLiteral("caf\u00e9\u00a0!") << Keep::Ascii << "caf\\xe9\\xa0!";
        QTest::newRow("beyond a byte, ASCII only")
            << QStringLiteral("5 \u20ac") << Keep::Ascii << "5 \\u20ac";
        QTest::newRow("empty") << "" << Keep::Printable << "";
        QTest::newRow("line separator stays")
            << QStringLiteral("a\u2028b") << Keep::Printable << QStringLiteral("a\u2028b");
        QTest::newRow("line separator, ASCII only")
            << QStringLiteral("a\u2028b") << Keep::Ascii << "a\\u2028b";
        QTest::newRow("beyond the first plane stays")
            << QStringLiteral("\U0001F600!") << Keep::Printable << QStringLiteral("\U0001F600!");
        // Escapes go by UTF-16 code unit, so U+1F600 shows as its surrogates d83d and de00. The
        // UTF-8 overload must give the same pair from a single four-byte sequence.
        QTest::newRow("beyond the first plane, ASCII only")
            << QStringLiteral("\U0001F600!") << Keep::Ascii << "\\ud83d\\ude00!";
        QTest::newRow("controls and backslash, ASCII only")
            << QStringLiteral("\t\\\u0085\u00ff") << Keep::Ascii << "\\x09\\\\\\x85\\xff";
    }
    // The UTF-8 version shows every text as this one does.
    void visible() {
        QFETCH(QString, text);
        QFETCH(Keep, keep);
        QFETCH(QString, shown);
        QCOMPARE(VisibleText::visible(text, keep), shown);
        QCOMPARE(QString::fromStdString(VisibleText::visible(text.toStdString(), keep)), shown);
    }
};

QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
