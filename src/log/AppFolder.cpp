#include "AppFolder.h"

#include "base/QtTextBridge.h"

#include <QCoreApplication>
#include <QDir>

namespace quellmoor::log {

namespace {
// Where installed programs live: even root, who owns and may write these, must not log there.
const QStringList InstalledPrefixes{QStringLiteral("/usr"), QStringLiteral("/opt")};

bool isInstalledPath(const QString& folder) {
    const QString path = QDir::cleanPath(folder);
    for (const QString& prefix : InstalledPrefixes) {
        if (path == prefix || path.startsWith(prefix + u'/'))
            return true;
    }
    return false;
}
} // namespace

QString withOneTrailingSlash(const QString& folder) {
    if (folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString appFolderFor(const AppFolderInputs& inputs) {
    const QString& exeFolder = inputs.executableFolder;
    if (!exeFolder.isEmpty() && !isInstalledPath(exeFolder) &&
        inputs.isOwnWritableFolder(exeFolder))
        return withOneTrailingSlash(exeFolder);
    // The state home must be absolute to count; otherwise the XDG default applies, and it
    // needs an absolute home: without one the default would be /.local/state.
    QString stateHome = inputs.stateHome;
    if (!QDir::isAbsolutePath(stateHome)) {
        if (!QDir::isAbsolutePath(inputs.home))
            return {};
        stateHome = withOneTrailingSlash(inputs.home) + QStringLiteral(".local/state");
    }
    return withOneTrailingSlash(stateHome) + QStringLiteral("quellmoor/");
}

QString AppFolder(const platform::LogFileSystem& files) {
    return appFolderFor({
        QCoreApplication::applicationDirPath(),
        [&files](const QString& path) { return files.isOwnWritableFolder(base::toUtf8(path)); },
        qEnvironmentVariable("XDG_STATE_HOME"),
        // Not QDir::homePath(), which gives the root folder for an unset HOME.
        qEnvironmentVariable("HOME"),
    });
}

} // namespace quellmoor::log
