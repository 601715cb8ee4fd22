#include "AppTexts.h"
#include "CommandLine.h"
#include "CommandLineSync.h"
#include "ConsoleMessageBox.h"
#include "ConsoleOutput.h"
#include "HistoryCommand.h"
#include "PlatformServices.h"
#include "WindowPart.h"
#include "WindowPlatform.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "base/Translate.h"
#include "log/AppFolder.h"
#include "log/SyncHistory.h"
#include "log/SyncLog.h"
#include "platform/linux/ClientLibraryDisplayProbe.h"
#include "platform/linux/WriteSignals.h"
#include "sync/BuildDate.h"
#include "sync/ClockSync.h"
#include "sync/PreciseSync.h"
#include "sync/SyncTexts.h"

#include <QCoreApplication>
#include <QTextStream>

#include <vector>

namespace quellmoor::app {

namespace {
int runCommandLineSync(const CommandLine& options) {
    PlatformServices services(options.dryRun);
    // Told before any server is asked: a time that could never be set is not worth reading.
    if (!services.clockSetterProblem.isEmpty()) {
        QTextStream(stderr) << base::fromUtf8(base::tr(sync::SyncTexts::ClockNotSet))
                                   .arg(services.clockSetterProblem)
                            << Qt::endl;
        return ExitCode::NotSet;
    }
    ConsoleMessageBox messages;
    ui::MemoryDisplayFields display;
    UnnamedTimeZone zone;
    log::SyncLog log(services.clock, services.locale, services.logFiles, services.textEncoding);
    log.placeIn(log::AppFolder(services.logFiles, services.userFolders));
    const sync::SyncServices syncServices{services.connection,
                                          services.clock,
                                          *services.clockSetter,
                                          *services.deadlineTimer,
                                          services.random,
                                          zone,
                                          services.locale,
                                          messages,
                                          display,
                                          log};
    // Told at once: the sync's own event loop ends with it. A log that failed has told of the
    // folder already.
    const log::SyncHistory history(log, services.logFiles);
    const auto recordHistory = [&](const log::SyncRecord& record) {
        const platform::MaybeError error = history.append(record);
        if (error && !record.logFailed)
            static_cast<ui::MessageBox&>(messages).show(*error);
    };
    if (options.precise) {
        sync::PreciseSync precise(syncServices, options.servers, sync::BuildInfo::buildDate());
        const base::Subscription recording = precise.recorded.connect(recordHistory);
        return CommandLineSync(precise).run();
    }
    sync::ClockSync sync(syncServices);
    sync.setServers(options.servers);
    const base::Subscription recording = sync.recorded.connect(recordHistory);
    return CommandLineSync(sync).run();
}

// The program's arguments as Qt is to read them: followed by "-platform NAME" when the program
// chose the platform. An option on the command line holds for this process alone, where
// QT_QPA_PLATFORM would pass on to the editor that Open Log starts and to whatever that
// starts; it also outranks the session's hint (XDG_SESSION_TYPE), as the choice must.
// Qt takes the option out again, so nothing else of the program sees it.
class QtArguments {
public:
    QtArguments(int argc, char** argv, const QByteArray& platform)
        : platform_(platform), values_(argv, argv + argc) {
        if (!platform_.isEmpty()) {
            values_.push_back(platformOption_.data());
            values_.push_back(platform_.data());
        }
        count_ = int(values_.size());
        values_.push_back(nullptr);
    }
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    int count() const { return count_; }
    char** values() { return values_.data(); }

private:
    QByteArray platformOption_{"-platform"};
    QByteArray platform_;
    std::vector<char*> values_;
    int count_ = 0;
};

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
} // namespace

// Everything main() does, in the program's own namespace.
int runProgram(int argc, char** argv) {
    platform::letWritesPastTheFileSizeLimitFail();
    platform::letWritesToAClosedPipeFail();
    QCoreApplication::setApplicationName(ApplicationTexts::ExecutableName);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLMOOR_VERSION));
    const CommandLine options = CommandLine::parse(argumentsOf(argc, argv));

    switch (options.action) {
    case CommandLine::Action::Invalid:
        QTextStream(stderr) << options.error << Qt::endl << CommandLineTexts::TryHelp << Qt::endl;
        return ExitCode::Usage;
    case CommandLine::Action::ShowHelp:
        return ConsoleOutput::writeOrReport(options.helpText) ? ExitCode::Synced
                                                              : ExitCode::OutputFailed;
    case CommandLine::Action::ShowVersion:
        return ConsoleOutput::writeOrReport(ApplicationTexts::Title + u' ' +
                                            QStringLiteral(QUELLMOOR_VERSION) + u'\n')
                   ? ExitCode::Synced
                   : ExitCode::OutputFailed;
    case CommandLine::Action::ShowHistory: {
        QCoreApplication app(argc, argv); // the program's folder decides where the history is
        platform::PosixLogFileSystem files;
        return HistoryCommand::print(files, HistoryCommand::historyPath(files));
    }
    case CommandLine::Action::Run:
        break;
    }
    if (options.syncOnly) {
        QCoreApplication app(argc, argv);
        return runCommandLineSync(options);
    }
    // Qt would abort where its platform cannot reach a display: say what to do instead.
    const WindowPlatform platform = WindowPlatform::choose(DisplayEnvironment::ofThisProcess(),
                                                           platform::ClientLibraryDisplayProbe());
    if (!platform.reachable) {
        QTextStream(stderr) << platform.problem << Qt::endl;
        return ExitCode::NoDisplay;
    }
    QtArguments qtArguments(argc, argv, platform.qtPlatform);
    return runWindow(qtArguments.count(), qtArguments.values(), options);
}

} // namespace quellmoor::app

int main(int argc, char** argv) {
    return quellmoor::app::runProgram(argc, argv);
}
