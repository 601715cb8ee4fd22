#include "AppTexts.h"
#include "CommandLine.h"
#include "CommandLineSync.h"
#include "ConsoleOutput.h"
#include "HistoryCommand.h"
#include "PlatformServices.h"
#include "WindowPart.h"
#include "WindowPlatform.h"

#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/linux/ClientLibraryDisplayProbe.h"
#include "platform/linux/Idn2HostNames.h"
#include "platform/linux/PollEventLoop.h"
#include "platform/linux/WriteSignals.h"
#include "sync/SyncTexts.h"

#include <clocale>
#include <string>
#include <vector>

namespace quellmoor::app {

namespace {
int syncOnce(const CommandLine& options) {
    platform::PollEventLoop loop;
    PlatformServices services(loop, options.dryRun);
    // Told before any server is asked: a time that could never be set is not worth reading.
    if (!services.clockSetterProblem.empty()) {
        ConsoleOutput::errorLine(base::fillPlaceholders(base::tr(sync::SyncTexts::ClockNotSet),
                                                        services.clockSetterProblem));
        return ExitCode::NotSet;
    }
    return runCommandLineSync(options,
                              {loop, services.connection, services.clock, *services.clockSetter,
                               *services.deadlineTimer, services.random, services.locale,
                               services.logFiles, services.textEncoding, services.userFolders});
}

// The program's arguments as Qt is to read them: followed by "-platform NAME" when the program
// chose the platform. An option on the command line holds for this process alone, where
// QT_QPA_PLATFORM would pass on to the editor that Open Log starts and to whatever that
// starts; it also outranks the session's hint (XDG_SESSION_TYPE), as the choice must.
// Qt takes the option out again, so nothing else of the program sees it.
class QtArguments {
public:
    QtArguments(int argc, char** argv, const std::string& platform)
        : platform_(platform), values_(argv, argv + argc) {
        if (!platform_.empty()) {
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
    std::string platformOption_{"-platform"};
    std::string platform_;
    std::vector<char*> values_;
    int count_ = 0;
};

int written(std::string_view text) {
    return ConsoleOutput::writeOrReport(text) ? ExitCode::Synced : ExitCode::OutputFailed;
}
} // namespace

// Everything main() does, in the program's own namespace.
int runProgram(int argc, char** argv) {
    platform::letWritesPastTheFileSizeLimitFail();
    platform::letWritesToAClosedPipeFail();
    const CommandLine options =
        CommandLine::parse(CommandLine::argumentsOf(argc, argv), platform::Idn2HostNames());

    switch (options.action) {
    case CommandLine::Action::Invalid:
        ConsoleOutput::errorLine(options.error);
        ConsoleOutput::errorLine(CommandLineTexts::TryHelp);
        return ExitCode::Usage;
    case CommandLine::Action::ShowHelp:
        return written(options.helpText);
    case CommandLine::Action::ShowVersion:
        return written(std::string(ApplicationTexts::Title) + ' ' + QUELLMOOR_VERSION + '\n');
    case CommandLine::Action::ShowHistory: {
        // The user's locale, for the system's words in what goes wrong.
        std::setlocale(LC_ALL, "");
        platform::PosixLogFileSystem files;
        const std::string path = HistoryCommand::historyPath(files, platform::ProcessUserFolders());
        return HistoryCommand::print(files, platform::SystemClock(), path);
    }
    case CommandLine::Action::Run:
        break;
    }
    if (options.syncOnly) {
        std::setlocale(LC_ALL, "");
        return syncOnce(options);
    }
    // Qt would abort where its platform cannot reach a display: say what to do instead.
    const WindowPlatform platform = WindowPlatform::choose(DisplayEnvironment::ofThisProcess(),
                                                           platform::ClientLibraryDisplayProbe());
    if (!platform.reachable) {
        ConsoleOutput::errorLine(platform.problem);
        return ExitCode::NoDisplay;
    }
    QtArguments qtArguments(argc, argv, platform.qtPlatform);
    return runWindow(qtArguments.count(), qtArguments.values(), options);
}

} // namespace quellmoor::app

int main(int argc, char** argv) {
    return quellmoor::app::runProgram(argc, argv);
}
