#include "CommandLine.h"

#include <QCommandLineParser>

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets the computer's clock from an Internet time server (Daytime, TCP "
                       "port 13). Without options it opens its window."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption syncOption(
        QStringLiteral("sync"),
        QStringLiteral("Sync once without a window and print the outcome."));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("Ask the server and show the difference, but never set the clock."));
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("Use this server instead of the built-in ones (repeatable; port 13 unless "
                       "given)."),
        QStringLiteral("host[:port]"));
    parser.addOptions({syncOption, dryRunOption, serverOption});

    CommandLine result;
    result.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        result.action = Action::Invalid;
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(helpOption)) {
        result.action = Action::ShowHelp;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = Action::ShowVersion;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = Action::Invalid;
        result.error = QStringLiteral("Unexpected argument: %1")
                           .arg(parser.positionalArguments().constFirst());
        return result;
    }
    for (const QString& text : parser.values(serverOption)) {
        const std::optional<ServerAddress> server = ServerTable::parseServer(text);
        if (!server) {
            result.action = Action::Invalid;
            result.error = QStringLiteral("Not a server address: '%1'").arg(text);
            return result;
        }
        result.servers.append(*server);
    }
    result.syncOnly = parser.isSet(syncOption);
    result.dryRun = parser.isSet(dryRunOption);
    return result;
}
