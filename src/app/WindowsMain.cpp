// The Windows program: the command line of the Linux one, on Windows' own services. Its
// arguments come in UTF-16 (wmain) and are read as UTF-8; what it writes is UTF-8, to a
// console as to a pipe or a file, with the same bytes the Linux program writes.

#include "AppTexts.h"
#include "CommandLine.h"
#include "CommandLineSync.h"
#include "ConsoleOutput.h"
#include "HistoryCommand.h"

#include "base/Placeholders.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsClock.h"
#include "platform/windows/WindowsClockSetter.h"
#include "platform/windows/WindowsHostNames.h"
#include "platform/windows/WindowsLocale.h"
#include "platform/windows/WindowsLogFileSystem.h"
#include "platform/windows/WindowsRandom.h"
#include "platform/windows/WindowsTextEncoding.h"
#include "platform/windows/WindowsUserFolders.h"
#include "platform/windows/WinsockConnection.h"
#include "sync/ClockSync.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <string>
#include <vector>

namespace quellmoor::app {

namespace {
// The dry run: the clock is left alone and the result says so.
class LeaveClockAlone : public platform::ClockSetter {
public:
    platform::ClockSetResult setUtc(base::UtcTime) override {
        return platform::ClockSetResult::notSet();
    }
    bool changesClock() const override { return false; }
};

std::unique_ptr<platform::ClockSetter> clockSetterFor(bool dryRun) {
    if (dryRun)
        return std::make_unique<LeaveClockAlone>();
    return std::make_unique<platform::windows::WindowsClockSetter>();
}

// The real services of this machine, built once for the sync.
struct WindowsServices {
    explicit WindowsServices(bool dryRun)
        : connection(loop, sync::ClockSync::MaxReplyBytes), deadlineTimer(loop.makeTimer()),
          clockSetter(clockSetterFor(dryRun)) {}

    platform::windows::MessageLoop loop;
    platform::windows::WinsockConnection connection;
    platform::windows::WindowsClock clock;
    std::unique_ptr<platform::SingleShotTimer> deadlineTimer;
    platform::windows::WindowsRandom random;
    platform::windows::WindowsLocale locale;
    platform::windows::WindowsLogFileSystem logFiles;
    platform::windows::WindowsTextEncoding textEncoding;
    platform::windows::WindowsUserFolders userFolders;
    std::unique_ptr<platform::ClockSetter> clockSetter;
};

int syncOnce(const CommandLine& options) {
    WindowsServices services(options.dryRun);
    return runCommandLineSync(options, {services.loop, services.connection, services.clock,
                                        *services.clockSetter, *services.deadlineTimer,
                                        services.random, services.locale, services.logFiles,
                                        services.textEncoding, services.userFolders});
}

int written(std::string_view text) {
    return ConsoleOutput::writeOrReport(text) ? ExitCode::Synced : ExitCode::OutputFailed;
}

std::vector<std::string> utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(platform::windows::utf8FromWide(argv[i]));
    return arguments;
}

// A console shows UTF-8 as such only while its output code page is UTF-8; the console is
// shared with the shell that started the program, so its own page comes back at the end.
class Utf8Console {
public:
    Utf8Console() : previous_(GetConsoleOutputCP()) {
        if (previous_ != 0)
            SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (previous_ != 0)
            SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_; // 0 without a console
};

// The C library's text mode would end each line in CR LF: the output's bytes are the same as
// on every system, and the log keeps its own line ends.
void writeBytesAsTheyAre() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
} // namespace

int runProgram(int argc, wchar_t** argv) {
    writeBytesAsTheyAre();
    const Utf8Console console;
    const CommandLine options =
        CommandLine::parse(utf8Arguments(argc, argv), platform::windows::WindowsHostNames());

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
        platform::windows::WindowsLogFileSystem files;
        const std::string path =
            HistoryCommand::historyPath(files, platform::windows::WindowsUserFolders());
        return HistoryCommand::print(files, platform::windows::WindowsClock(), path);
    }
    case CommandLine::Action::Run:
        break;
    }
    if (options.syncOnly)
        return syncOnce(options);
    ConsoleOutput::errorLine(
        base::fillPlaceholders(ModuleTexts::WindowMissing, ModuleTexts::CommandLineOnly));
    return ExitCode::WindowMissing;
}

} // namespace quellmoor::app

int wmain(int argc, wchar_t** argv) {
    return quellmoor::app::runProgram(argc, argv);
}
