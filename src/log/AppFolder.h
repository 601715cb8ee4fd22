#pragma once

#include <QString>
#include <functional>

namespace QuellmoorModule {
// The folder the log lives in, ending in exactly one '/': the executable's folder when the
// user may write there, otherwise the per-user state folder $XDG_STATE_HOME/quellmoor/
// (default ~/.local/state/quellmoor/), created when missing.
QString AppFolder();

struct AppFolderInputs {
    QString executableFolder;
    std::function<bool(const QString&)> isWritable;
    QString stateHome; // $XDG_STATE_HOME, possibly empty
    QString home;
};
QString appFolderFor(const AppFolderInputs& inputs);

// A folder path with exactly one trailing '/'.
QString withOneTrailingSlash(const QString& folder);
} // namespace QuellmoorModule
