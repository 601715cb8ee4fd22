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
    }
    void visible() {
        QFETCH(QString, text);
        QFETCH(Keep, keep);
        QFETCH(QString, shown);
        QCOMPARE(VisibleText::visible(text, keep), shown);
    }
};

QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
