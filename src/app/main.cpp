#include "CommandLine.h"
#include "CommandLineSync.h"
#include "CommandLineTexts.h"
#include "ConsoleMessageBox.h"
#include "ConsoleOutput.h"
#include "PlatformServices.h"
#include "window/ApplicationTexts.h"

#include "log/AppFolder.h"
#include "log/SyncLog.h"
#include "platform/linux/DBusExitOrder.h"
#include "platform/linux/WriteSignals.h"
#include "sync/ClockSync.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
int runCommandLineSync(const CommandLine& options) {
    PlatformServices services(options.dryRun);
    ConsoleMessageBox messages;
    MemoryDisplayFields display;
    UnnamedTimeZone zone;
    SyncLog log(services.clock, services.locale, services.logFiles);
    log.LogPath = QuellmoorModule::AppFolder(services.logFiles) + SyncLog::FileName;
    ClockSync sync({services.connection, services.clock, *services.clockSetter,
                    services.deadlineTimer, services.random, zone, services.locale, messages,
                    display, log});
    sync.setServers(options.servers);
    return CommandLineSync(sync).run();
}

// Qt would abort without a display to connect to; say what to do instead.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
} // namespace

int runWindow(int argc, char** argv, const CommandLine& options);

int main(int argc, char** argv) {
    buildMetaTypeRegistryBeforeDBus();
    letWritesPastTheFileSizeLimitFail();
    letWritesToAClosedPipeFail();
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
    case CommandLine::Action::Run:
        break;
    }
    if (options.syncOnly) {
        QCoreApplication app(argc, argv);
        return runCommandLineSync(options);
    }
    if (!displayAvailable()) {
        QTextStream(stderr) << "No display to show the window on (DISPLAY and WAYLAND_DISPLAY "
                               "are unset). Use --sync to sync once without a window."
                            << Qt::endl;
        return ExitCode::NoDisplay;
    }
    return runWindow(argc, argv, options);
}
