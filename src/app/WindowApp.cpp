#include "CommandLine.h"

#include <QTextStream>

// The window is wired here once it exists; until then only the command-line sync runs.
int runWindow(int, char**, const CommandLine&) {
    QTextStream(stderr) << "The window is not built yet; use --sync." << Qt::endl;
    return ExitCode::NotSet;
}
