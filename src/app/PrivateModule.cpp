#include "PrivateModule.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace quellmoor::app {

QByteArray privateModulePath(const char* fileName) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return fileName;
    return QFile::encodeName(QFileInfo(program).path() + u'/' +
                             QLatin1StringView(QUELLMOOR_PRIVATE_MODULE_FOLDER) + u'/' +
                             QLatin1StringView(fileName));
}

} // namespace quellmoor::app
