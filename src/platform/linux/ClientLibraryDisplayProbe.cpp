#include "ClientLibraryDisplayProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QtGlobal>

#include <cstdio>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace quellmoor::platform {

namespace {
// A library opened for one question, closed when the question has been answered.
class OpenedLibrary {
public:
    explicit OpenedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    ~OpenedLibrary() {
        if (handle_)
            dlclose(handle_);
    }
    OpenedLibrary(const OpenedLibrary&) = delete;
    OpenedLibrary& operator=(const OpenedLibrary&) = delete;

    template <typename Function> Function* function(const char* name) const {
        return handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_;
};

// The client libraries say on standard error why they could not connect (libwayland when
// XDG_RUNTIME_DIR is unset, for one). The answer is the program's to tell, in its own words.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0)
            return;
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ >= 0)
            dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    ~QuietStandardError() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

bool canConnectToWayland() {
    // A compositor that started the program may have handed it a connected socket. Taking it
    // for a question would take it away from Qt, which then could not connect at all.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true;
    const OpenedLibrary library("libwayland-client.so.0");
    using Connect = void*(const char* name);
    using Disconnect = void(void* display);
    auto* connect = library.function<Connect>("wl_display_connect");
    auto* disconnect = library.function<Disconnect>("wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    void* display = connect(nullptr);
    if (!display)
        return false;
    disconnect(display);
    return true;
}

bool canConnectToX11() {
    const OpenedLibrary library("libxcb.so.1");
    using Connect = void*(const char* name, int* screen);
    using HasError = int(void* connection);
    using Disconnect = void(void* connection);
    auto* connect = library.function<Connect>("xcb_connect");
    auto* hasError = library.function<HasError>("xcb_connection_has_error");
    auto* disconnect = library.function<Disconnect>("xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return false;
    // A failed connection is an object too, one that reports its error and must be freed.
    void* connection = connect(nullptr, nullptr);
    const bool connected = connection && hasError(connection) == 0;
    if (connection)
        disconnect(connection);
    return connected;
}
constexpr QLatin1StringView PlatformPluginInterface{
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3"};

// Where Qt looks for platform plugins, in its order: the folder the user names for them, the
// platforms/ folders of QT_PLUGIN_PATH and of Qt's own plugin folder, and the program's folder.
QStringList platformPluginFolders() {
    QStringList folders;
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!named.isEmpty())
        folders.append(named);
    QStringList pluginFolders =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    pluginFolders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    pluginFolders.append(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    for (const QString& folder : pluginFolders) {
        if (!folder.isEmpty())
            folders.append(folder + QStringLiteral("/platforms"));
    }
    return folders;
}

QStringList pluginKeys(const QString& file) {
    const QJsonObject metaData = QPluginLoader(file).metaData();
    if (metaData.value(QLatin1StringView("IID")).toString() != PlatformPluginInterface)
        return {};
    QStringList keys;
    const QJsonArray named = metaData.value(QLatin1StringView("MetaData"))
                                 .toObject()
                                 .value(QLatin1StringView("Keys"))
                                 .toArray();
    for (const QJsonValue& key : named)
        keys.append(key.toString().toLower());
    return keys;
}
} // namespace

std::vector<std::string> ClientLibraryDisplayProbe::qtPlatformPlugins() const {
    QStringList keys;
    for (const QString& folder : platformPluginFolders()) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
            keys.append(pluginKeys(file.absoluteFilePath()));
    }
    keys.removeDuplicates();
    keys.sort();
    std::vector<std::string> names;
    for (const QString& key : keys)
        names.push_back(key.toStdString());
    return names;
}

bool ClientLibraryDisplayProbe::canConnect(WindowSystem system) const {
    const QuietStandardError quiet;
    switch (system) {
    case WindowSystem::Wayland:
        return canConnectToWayland();
    case WindowSystem::X11:
        return canConnectToX11();
    }
    return false;
}

} // namespace quellmoor::platform
