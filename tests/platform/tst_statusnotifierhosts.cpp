/*
 * Replays short histories of bus events and checks the one answer that counts at the end: whether
 * all hosts are gone. Each row holds the events as words and the expected answer, and the test
 * turns each word into a call on a fresh object. "None seen yet" and "all have left" must stay
 * apart, as only the second gives true.
 */
#include "platform/linux/StatusNotifierHosts.h"

#include <QTest>

using quellmoor::platform::StatusNotifierHosts;

// What happens on the session bus, one event a word: "+NAME" a name appears, "-NAME" it
// leaves, "watcher" another watcher takes over.
class TestStatusNotifierHosts : public QObject {
    Q_OBJECT
private slots:
    void theHostsAreGoneOnlyOnceOneWasSeenAndNoneIsLeft_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("allGone");
        const QString host = QStringLiteral("org.kde.StatusNotifierHost-410");
        const QString other = QStringLiteral("org.kde.StatusNotifierHost-977");
        const QString item = QStringLiteral("org.kde.StatusNotifierItem-410-1");
        QTest::newRow("no host ever seen") << QStringList() << false;
        QTest::newRow("a host runs") << QStringList{"+" + host} << false;
        QTest::newRow("the host left") << QStringList{"+" + host, "-" + host} << true;
        QTest::newRow("one of two hosts left")
            << QStringList{"+" + host, "+" + other, "-" + host} << false;
        QTest::newRow("both hosts left")
            << QStringList{"+" + host, "+" + other, "-" + other, "-" + host} << true;
        QTest::newRow("another host came after the first left")
            << QStringList{"+" + host, "-" + host, "+" + other} << false;
        QTest::newRow("an item's name is not a host's")
            << QStringList{"+" + item, "-" + item} << false;
        // If the bare prefix counted, this pair would read as a host that came and left, and give
        // true.
        QTest::newRow("the bare prefix is not a host's name")
            << QStringList{"+org.kde.StatusNotifierHost-", "-org.kde.StatusNotifierHost-"} << false;
        // The first two events alone give true; the change of watcher forgets that departure and
        // turns the answer back to false.
        QTest::newRow("a new watcher after the hosts left")
            << QStringList{"+" + host, "-" + host, "watcher"} << false;
        // A host that ran before the change still counts after it, though no new "+" event
        // announces it.
        QTest::newRow("a new watcher, then its running host left")
            << QStringList{"+" + host, "watcher", "-" + host} << true;
    }

    void theHostsAreGoneOnlyOnceOneWasSeenAndNoneIsLeft() {
        QFETCH(QStringList, events);
        QFETCH(bool, allGone);
        StatusNotifierHosts hosts;
        // mid(1) strips the sign to leave the name; a word that does not begin with "+" counts as
        // a departure.
        for (const QString& event : events) {
            if (event == QLatin1StringView("watcher"))
                hosts.watcherChanged();
            else
                hosts.nameOwnerChanged(event.mid(1), event.startsWith(u'+'));
        }
        QCOMPARE(hosts.allGone(), allGone);
    }
};

QTEST_GUILESS_MAIN(TestStatusNotifierHosts)
#include "tst_statusnotifierhosts.moc"
