#include "CommandLine.h"

#include "AppTexts.h"
#include "platform/VisibleText.h"
#include "platform/linux/QtHostNames.h"

#include <QCommandLineParser>

namespace quellmoor::app {

using sync::ServerTable::ServerProblem;

namespace {
// An echoed argument is cut to this many characters, so that a huge one stays readable.
constexpr qsizetype EchoMaxLength = 64;

// An argument as it may be echoed: no control character in it acts on the terminal, and a
// long one is cut short.
QString echoed(const QString& text) {
    const QString shown = platform::VisibleText::visible(text.left(EchoMaxLength));
    return text.size() > EchoMaxLength ? shown + QStringLiteral("...") : shown;
}

QString reasonFor(ServerProblem problem) {
    switch (problem) {
    case ServerProblem::Empty:
        return CommandLineTexts::EmptyHost;
    case ServerProblem::ControlCharacter:
        return CommandLineTexts::ControlCharacter;
    case ServerProblem::BadPort:
        return CommandLineTexts::BadPort;
    case ServerProblem::BareIpv6:
        return CommandLineTexts::BareIpv6;
    case ServerProblem::BadIpv6:
        return CommandLineTexts::BadIpv6;
    case ServerProblem::NameTooLong:
        return CommandLineTexts::NameTooLong;
    case ServerProblem::LabelTooLong:
        return CommandLineTexts::LabelTooLong;
    case ServerProblem::None:
    case ServerProblem::BadName:
        break;
    }
    return CommandLineTexts::BadName;
}

// Qt's help names the program by how it was started, or by a placeholder before the
// application object exists: it is named here by its own name, however it was started.
QString helpTextOf(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    const qsizetype firstLineEnd = text.indexOf(u'\n');
    const QString usage = text.left(firstLineEnd);
    const qsizetype options = usage.indexOf(QLatin1String(" ["));
    return CommandLineTexts::UsagePrefix + ApplicationTexts::ExecutableName +
           (options < 0 ? QString() : usage.mid(options)) + text.mid(firstLineEnd) +
           CommandLineTexts::ExitStatuses;
}
} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(CommandLineTexts::Description);
    // Not addHelpOption(): its --help-all would promise Qt's own options, which this command
    // line does not take.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        CommandLineTexts::HelpDescription);
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption syncOption(QStringLiteral("sync"), CommandLineTexts::SyncDescription);
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
                                          CommandLineTexts::DryRunDescription);
    const QCommandLineOption preciseOption(QStringLiteral("precise"),
                                           CommandLineTexts::PreciseDescription);
    const QCommandLineOption serverOption(QStringLiteral("server"),
                                          CommandLineTexts::ServerDescription,
                                          CommandLineTexts::ServerValueName);
    const QCommandLineOption historyOption(QStringLiteral("history"),
                                           CommandLineTexts::HistoryDescription);
    parser.addOptions(
        {helpOption, syncOption, preciseOption, dryRunOption, serverOption, historyOption});

    CommandLine result;
    result.helpText = helpTextOf(parser);
    if (!parser.parse(arguments)) {
        result.action = Action::Invalid;
        result.error = platform::VisibleText::visible(parser.errorText());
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
        result.error = QString(CommandLineTexts::UnexpectedArgument)
                           .arg(echoed(parser.positionalArguments().constFirst()));
        return result;
    }
    if (parser.isSet(historyOption)) {
        // It reads and prints; an option that would sync beside it would be silently ignored.
        const bool syncing =
            parser.isSet(syncOption) || parser.isSet(dryRunOption) || parser.isSet(serverOption);
        result.action = syncing ? Action::Invalid : Action::ShowHistory;
        if (syncing)
            result.error = CommandLineTexts::HistoryAlone;
        return result;
    }
    const platform::QtHostNames hostNames;
    for (const QString& text : parser.values(serverOption)) {
        ServerProblem problem = ServerProblem::None;
        const std::optional<sync::ServerAddress> server =
            sync::ServerTable::parseServer(text.toStdString(), hostNames, &problem);
        if (!server) {
            result.action = Action::Invalid;
            result.error =
                QString(CommandLineTexts::NotAServer).arg(echoed(text), reasonFor(problem));
            return result;
        }
        result.servers.push_back(*server);
    }
    result.syncOnly = parser.isSet(syncOption);
    result.dryRun = parser.isSet(dryRunOption);
    result.precise = parser.isSet(preciseOption);
    if (result.precise && !result.syncOnly) {
        result.action = Action::Invalid;
        result.error = CommandLineTexts::PreciseWithoutSync;
    }
    return result;
}

} // namespace quellmoor::app
