#pragma once

#include "platform/TextEditorLauncher.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quellmoor::platform {

// The desktop's plain-text editor: the text/plain handler that GIO finds in the user's and the
// system's mimeapps.list files and desktop entries (the default first, then the others that
// declare text/plain); failing that, the first well-known graphical editor on PATH. A generic
// opener is never used, because it would type log.dat by its name and not necessarily open it
// as text. Handlers that must run in a terminal are passed over: the log is shown in a window
// of its own, and a terminal emulator may split the path it is handed into several words.
class DesktopTextEditor : public TextEditorLauncher {
public:
    MaybeError openInTextEditor(const std::string& path) override;

    // The well-known editors tried when no handler could open the file, best first.
    static const QStringList& knownEditors();

private:
    using Failures = std::vector<std::string>;
    // Each returns true once an editor has started, and otherwise adds why not to failures.
    static bool openWithHandler(const QString& path, Failures& failures);
    static bool openWithKnownEditor(const QString& path, Failures& failures);
};

} // namespace quellmoor::platform
