#include "HistoryCommand.h"

#include "AppTexts.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"

#include "log/AppFolder.h"
#include "log/HistorySummary.h"
#include "log/SyncHistory.h"
#include "platform/VisibleText.h"

#include <QTextStream>

QString HistoryCommand::historyPath(const LogFileSystem& files) {
    return QuellmoorModule::AppFolder(files) + SyncHistory::FileName;
}

int HistoryCommand::print(const QString& path) {
    const HistorySummary summary = HistorySummary::of(SyncHistory::read(path), path);
    if (summary.problem) {
        QTextStream(stderr) << VisibleText::visible(*summary.problem) << Qt::endl;
        return ExitCode::NoUsableTime;
    }
    // The path comes from the environment: no character of it may act on the terminal.
    QString text;
    for (const QString& line :
         QStringList{QString(CommandLineTexts::HistoryFile).arg(path)} + summary.lines)
        text += VisibleText::visible(line) + u'\n';
    return ConsoleOutput::writeOrReport(text) ? ExitCode::Synced : ExitCode::OutputFailed;
}
