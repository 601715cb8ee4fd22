/*
 * Checks how CommandLine::parse turns an argument list into an action, a server or an error text.
 * Qt Test runs a slot that has a matching _data slot once for each row, so options, goodServers
 * and badServers are tables, and a new case is one more row. Both server tables go through
 * parseWithServer, which fixes the other arguments so that only the server text differs. The
 * reasons in badServers come from the CommandLineTexts constants, so rewording one of those does
 * not break a row.
 */
#include "app/AppTexts.h"
#include "app/CommandLine.h"

#include <QTest>

using namespace quellmoor::app;

using Action = CommandLine::Action;

namespace {
// The server is an argument of its own, not joined to the option with an equals sign, so a text
// such as -x must be taken as the option's value and reach the server check.
CommandLine parseWithServer(const QString& server) {
    return CommandLine::parse({QStringLiteral("quellmoor"), QStringLiteral("--sync"),
                               QStringLiteral("--server"), server});
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void helpNamesTheProgramAndOnlyWhatItTakes() {
        // The program path ends in qm, yet the usage line must say quellmoor: the name shown does
        // not follow the name the program was started under.
        const CommandLine line =
            CommandLine::parse({QStringLiteral("/some/where/qm"), QStringLiteral("--help")});
        QCOMPARE(line.action, Action::ShowHelp);
        QVERIFY2(line.helpText.startsWith(QLatin1String("Usage: quellmoor [options]\n")),
                 qPrintable(line.helpText));
        // Qt's stock help option brings --help-all along with it; here it must be neither listed
        // nor, as the options table checks, accepted.
        QVERIFY2(!line.helpText.contains(QLatin1String("help-all")), qPrintable(line.helpText));
        for (const char* option :
             {"-h, --help", "--version", "--sync", "--dry-run", "--server", "--history"})
            QVERIFY2(line.helpText.contains(QLatin1String(option)), option);
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::newRow("-h") << QStringList{"-h"} << Action::ShowHelp;
        QTest::newRow("--version") << QStringList{"--version"} << Action::ShowVersion;
        QTest::newRow("--help-all is unknown") << QStringList{"--help-all"} << Action::Invalid;
        QTest::newRow("--help-all before a sync")
            << QStringList{"--help-all", "--sync"} << Action::Invalid;
        // The test puts the program name in front, so this row parses a list holding nothing else.
        QTest::newRow("window") << QStringList{} << Action::Run;
        QTest::newRow("--history") << QStringList{"--history"} << Action::ShowHistory;
        QTest::newRow("--history with --sync")
            << QStringList{"--history", "--sync"} << Action::Invalid;
        // Here --history comes second, unlike in the rows around it, so the clash must be found
        // whichever option is given first.
        QTest::newRow("--history with --dry-run")
            << QStringList{"--dry-run", "--history"} << Action::Invalid;
        QTest::newRow("--history with --server")
            << QStringList{"--history", "--server", "127.0.0.1"} << Action::Invalid;
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        arguments.prepend(QStringLiteral("quellmoor"));
        QCOMPARE(CommandLine::parse(arguments).action, action);
    }

    void goodServers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // A text without a port must yield port 13.
        QTest::newRow("address") << "127.0.0.1"
                                 << "127.0.0.1" << 13;
        QTest::newRow("address and port") << "127.0.0.1:1313"
                                          << "127.0.0.1" << 1313;
        // The port is read as decimal despite the leading zero: 013 gives 13, where an octal
        // reading would give 11.
        QTest::newRow("leading zero in the port") << "127.0.0.1:013"
                                                  << "127.0.0.1" << 13;
        QTest::newRow("name") << "time-a.example"
                              << "time-a.example" << 13;
        QTest::newRow("trailing dot") << "time.example."
                                      << "time.example." << 13;
        QTest::newRow("underscore") << "time_a.example"
                                    << "time_a.example" << 13;
        QTest::newRow("international name") << "zeit.bücher.example"
                                            << "zeit.bücher.example" << 13;
        // The longest label DNS allows; badServers has the same label with one more character.
        QTest::newRow("label of 63") << QString(63, u'a') << QString(63, u'a') << 13;
        // Four labels of 62 with their dots make 4 * 63 = 252 characters, and the final b makes
        // 253, the longest name accepted.
        QTest::newRow("name of 253")
            << (QString(62, u'a') + u'.').repeated(4) + QString(1, u'b')
            << (QString(62, u'a') + u'.').repeated(4) + QString(1, u'b') << 13;
        QTest::newRow("blanks around") << "  127.0.0.1:99 "
                                       << "127.0.0.1" << 99;
        // The brackets set the address apart from the port and are not part of the host.
        QTest::newRow("v6 with port") << "[::1]:99"
                                      << "::1" << 99;
    }
    void goodServers() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const CommandLine line = parseWithServer(text);
        // Giving --sync and --server still yields Run, the same action as no options at all.
        QCOMPARE(line.action, Action::Run);
        QCOMPARE(line.servers.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(line.servers.front().host), host);
        QCOMPARE(int(line.servers.front().port), port);
    }

    void badServers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The byte 0xff never occurs in UTF-8, so fromUtf8 puts U+FFFD in its place. The parser
        // must refuse that character with the control character reason, but quotes it unescaped.
        const QString notUtf8 = QString::fromUtf8("time\xff.example");
        QTest::newRow("bell") << "ti\amk"
                              << "'ti\\x07mk': " + CommandLineTexts::ControlCharacter;
        QTest::newRow("escape sequence") << "\x1b[2Jhost"
                                         << "'\\x1b[2Jhost': " + CommandLineTexts::ControlCharacter;
        QTest::newRow("newline at the end") << "host\n"
                                            << "'host\\x0a': " + CommandLineTexts::ControlCharacter;
        // A backslash that was typed is told apart from one that shows a control character.
        QTest::newRow("backslash") << "host\\x1b"
                                   << "'host\\\\x1b': " + CommandLineTexts::BadName;
        QTest::newRow("C1 control")
            << QStringLiteral("host\u0085") << "'host\\x85': " + CommandLineTexts::ControlCharacter;
        QTest::newRow("not UTF-8")
            << notUtf8 << "'" + notUtf8 + "': " + CommandLineTexts::ControlCharacter;
        // One character over the limit: 4 * 63 + 2 = 254. The quoted text is cut to its first 64
        // characters, here 62 times a, the dot and one more a, followed by three dots.
        QTest::newRow("name of 254")
            << (QString(62, u'a') + u'.').repeated(4) + QString(2, u'b')
            << "'" + QString(62, u'a') + ".a...': " + CommandLineTexts::NameTooLong;
        // The quote is cut after 64 characters here too, which is exactly the label that is too
        // long.
        QTest::newRow("label of 64")
            << QString(64, u'a') + ".example"
            << "'" + QString(64, u'a') + "...': " + CommandLineTexts::LabelTooLong;
        QTest::newRow("leading hyphen") << "-x"
                                        << "'-x': " + CommandLineTexts::BadName;
        QTest::newRow("trailing hyphen") << "time-.example"
                                         << "'time-.example': " + CommandLineTexts::BadName;
        QTest::newRow("only a dot") << "."
                                    << "'.': " + CommandLineTexts::BadName;
        QTest::newRow("two dots") << "a..b"
                                  << "'a..b': " + CommandLineTexts::BadName;
        QTest::newRow("slash") << "host/x"
                               << "'host/x': " + CommandLineTexts::BadName;
        QTest::newRow("blank inside") << "ti me"
                                      << "'ti me': " + CommandLineTexts::BadName;
        // This row and the next three hold forms that a lenient number parser may take, such as a
        // blank, a sign or a hex prefix; a port must be plain decimal digits.
        QTest::newRow("blank before the port") << "host: 13"
                                               << "'host: 13': " + CommandLineTexts::BadPort;
        QTest::newRow("plus before the port") << "host:+13"
                                              << "'host:+13': " + CommandLineTexts::BadPort;
        QTest::newRow("minus before the port") << "host:-13"
                                               << "'host:-13': " + CommandLineTexts::BadPort;
        QTest::newRow("hex port") << "host:0x0d"
                                  << "'host:0x0d': " + CommandLineTexts::BadPort;
        // One more than 65535, the largest port 16 bits can hold. A port merely narrowed to 16
        // bits would come out as 0.
        QTest::newRow("port 65536") << "host:65536"
                                    << "'host:65536': " + CommandLineTexts::BadPort;
        QTest::newRow("empty") << ""
                               << "'': " + CommandLineTexts::EmptyHost;
        // The port is good, so the error must be about the missing host.
        QTest::newRow("port only") << ":13"
                                   << "':13': " + CommandLineTexts::EmptyHost;
        // Without brackets the colons of the address cannot be told from the one before a port, so
        // even a valid IPv6 address is refused.
        QTest::newRow("bare v6") << "::1"
                                 << "'::1': " + CommandLineTexts::BareIpv6;
        QTest::newRow("v6 junk") << "[::g]"
                                 << "'[::g]': " + CommandLineTexts::BadIpv6;
    }
    void badServers() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const CommandLine line = parseWithServer(text);
        QCOMPARE(line.action, Action::Invalid);
        // The rows give only what follows this prefix: the quoted text and the reason.
        QCOMPARE(line.error, QStringLiteral("Not a server address: ") + error);
        // A refused address must not leave a half-read server behind in the result.
        QVERIFY(line.servers.empty());
    }

    // Qt's own messages quote the argument too; it reaches the terminal escaped.
    void unknownOptionIsEscaped() {
        const CommandLine line =
            CommandLine::parse({QStringLiteral("quellmoor"), QStringLiteral("--x\x1b[31m")});
        QCOMPARE(line.action, Action::Invalid);
        // The message names the option without its leading dashes, and the escape character comes
        // out as the four visible characters \x1b.
        QCOMPARE(line.error, QStringLiteral("Unknown option 'x\\x1b[31m'."));
    }
};

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
