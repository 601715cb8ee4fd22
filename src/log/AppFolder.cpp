#include "AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString QuellmoorModule::withOneTrailingSlash(const QString& folder) {
    if (folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString QuellmoorModule::appFolderFor(const AppFolderInputs& inputs) {
    if (!inputs.executableFolder.isEmpty() && inputs.isWritable(inputs.executableFolder))
        return withOneTrailingSlash(inputs.executableFolder);
    // The state home must be absolute to count; otherwise the XDG default applies.
    QString stateHome = inputs.stateHome;
    if (!QDir::isAbsolutePath(stateHome))
        stateHome = withOneTrailingSlash(inputs.home) + QStringLiteral(".local/state");
    return withOneTrailingSlash(stateHome) + QStringLiteral("quellmoor/");
}

QString QuellmoorModule::AppFolder() {
    const QString folder = appFolderFor({
        QCoreApplication::applicationDirPath(),
        [](const QString& path) {
            const QFileInfo info(path);
            return info.isDir() && info.isWritable();
        },
        qEnvironmentVariable("XDG_STATE_HOME"),
        QDir::homePath(),
    });
    QDir().mkpath(folder);
    return folder;
}
