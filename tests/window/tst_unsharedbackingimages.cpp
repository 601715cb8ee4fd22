#include "window/UnsharedBackingImages.h"

#include <QTest>
#include <optional>

using namespace quellmoor::window;

namespace {

constexpr char Variable[] = "QT_XCB_NO_MITSHM";

std::optional<QByteArray> variable() {
    if (!qEnvironmentVariableIsSet(Variable))
        return std::nullopt;
    return qgetenv(Variable);
}

void setVariable(const std::optional<QByteArray>& value) {
    if (value)
        qputenv(Variable, *value);
    else
        qunsetenv(Variable);
}

} // namespace

class TestUnsharedBackingImages : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv(Variable); }

    // While it is held Qt is asked for unshared images; afterwards the environment is the
    // user's again, whether they had set the variable (to any value, empty too) or not.
    void holdsTheChoiceUntilItEnds_data() {
        QTest::addColumn<std::optional<QByteArray>>("users");
        QTest::addColumn<QByteArray>("whileHeld");
        QTest::newRow("not set") << std::optional<QByteArray>() << QByteArray("1");
        QTest::newRow("set to 0") << std::optional<QByteArray>("0") << QByteArray("0");
        QTest::newRow("set empty") << std::optional<QByteArray>("") << QByteArray("");
        QTest::newRow("set to 1") << std::optional<QByteArray>("1") << QByteArray("1");
    }
    void holdsTheChoiceUntilItEnds() {
        QFETCH(std::optional<QByteArray>, users);
        QFETCH(QByteArray, whileHeld);
        setVariable(users);
        UnsharedBackingImages held;
        QCOMPARE(variable(), std::optional<QByteArray>(whileHeld));
        held.end();
        QCOMPARE(variable(), users);
        held.end();
        QCOMPARE(variable(), users);
    }

    // One that is never ended gives the environment back when it goes.
    void givesTheEnvironmentBackWhenItGoes() {
        {
            UnsharedBackingImages held;
            QVERIFY(qEnvironmentVariableIsSet(Variable));
        }
        QVERIFY(!qEnvironmentVariableIsSet(Variable));
    }

    // Set again by someone else after the end, the variable is theirs: the end has passed.
    void aChoiceMadeAfterTheEndIsKept() {
        {
            UnsharedBackingImages held;
            held.end();
            qputenv(Variable, "later");
        }
        QCOMPARE(variable(), std::optional<QByteArray>("later"));
    }
};

QTEST_GUILESS_MAIN(TestUnsharedBackingImages)
#include "tst_unsharedbackingimages.moc"
