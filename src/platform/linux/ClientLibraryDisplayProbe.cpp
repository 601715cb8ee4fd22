#include "ClientLibraryDisplayProbe.h"

#include "QtPluginMetadata.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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
    if (std::getenv("WAYLAND_SOCKET"))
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
constexpr std::string_view PlatformPluginInterface{
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3"};

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Where Qt looks for platform plugins, in its order: the folder the user names for them, the
// platforms/ folders of QT_PLUGIN_PATH and of Qt's own plugin folder, and the program's folder.
std::vector<std::string> platformPluginFolders() {
    std::vector<std::string> folders;
    const std::string named = variable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!named.empty())
        folders.push_back(named);
    std::vector<std::string> pluginFolders;
    const std::string listed = variable("QT_PLUGIN_PATH");
    for (std::size_t from = 0; from <= listed.size();) {
        const std::size_t colon = std::min(listed.find(':', from), listed.size());
        if (colon > from)
            pluginFolders.push_back(listed.substr(from, colon - from));
        from = colon + 1;
    }
    pluginFolders.push_back(QUELLMOOR_QT_PLUGIN_FOLDER);
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (!error)
        pluginFolders.push_back(program.parent_path().string());
    for (const std::string& folder : pluginFolders) {
        if (!folder.empty())
            folders.push_back(folder + "/platforms");
    }
    return folders;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The keys of the platform plugin at path, in lower case; none for a file that is no such
// plugin. The file is read, never loaded.
std::vector<std::string> pluginKeys(const std::string& path) {
    const std::optional<QtPluginMetadata> metadata = QtPluginMetadataFile::read(path);
    if (!metadata || metadata->iid != PlatformPluginInterface)
        return {};
    std::vector<std::string> keys;
    for (const std::string& key : metadata->keys)
        keys.push_back(lowerAscii(key));
    return keys;
}

// The files of a folder as Qt lists them: regular files, or links to them, not hidden.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code kindError;
        if (!name.starts_with('.') && entry.is_regular_file(kindError))
            files.push_back(entry.path().string());
    }
    return files;
}
} // namespace

std::vector<std::string> ClientLibraryDisplayProbe::qtPlatformPlugins() const {
    std::vector<std::string> keys;
    for (const std::string& folder : platformPluginFolders()) {
        for (const std::string& file : filesIn(folder)) {
            for (std::string& key : pluginKeys(file))
                keys.push_back(std::move(key));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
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
